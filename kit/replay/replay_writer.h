// SPDX-License-Identifier: MIT
// Writes a replay file as the run goes. Lines collect in a buffer of the writer's own and go to
// the sink a large piece at a time, so a frame costs no system call, and a frame that adds
// nothing new (the clock reads what it read before, no key comes) costs a comparison and a count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/replay/replay.h"

namespace cascadium {

// Where the text goes: a file, or memory on a host that saves it later.
class ReplaySink {
 public:
  virtual ~ReplaySink() = default;
  // Takes the next piece of the text; false if it cannot, after which nothing more is given.
  virtual bool Take(std::string_view text) = 0;
};

class ReplayWriter {
 public:
  // Starts the text with the version and edition lines.
  ReplayWriter(ReplaySink& sink, const EditionProfile& edition);
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  void ClockRead(uint32_t hundredths);
  void KeyEntered(int64_t frame, const KeyText& key);
  void Checked(const ReplayCheck& check);
  // The end line; everything still held goes to the sink.
  void Ended(const ReplayEnd& end);

  // Gives the sink what is held so far (the run of clock readings under way stays held).
  void Flush();
  // The rest of the text as it would be if the run ended now with `end`: what is held, the run
  // of clock readings under way, and the end line. Appended to what the sink has taken, it is
  // a whole replay of the run so far; the recording itself goes on unchanged.
  std::string TextToCome(const ReplayEnd& end) const;
  // False once the sink has refused a piece.
  bool Ok() const { return ok_; }

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;
  static constexpr size_t kLongestLine = 320;

  void CloseClockRun();
  // Room for one more line, handing the sink the buffer first if it is nearly full.
  char* LineStart();
  void LineEnd(char* end);

  ReplaySink& sink_;
  bool ok_ = true;
  ClockRun run_;  // count 0: no run under way
  size_t used_ = 0;
  std::array<char, kBufferBytes> buffer_;
};

}  // namespace cascadium
