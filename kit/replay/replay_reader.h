// SPDX-License-Identifier: MIT
// Reads a replay file whole. A text that is not one (malformed, cut short, of another version,
// of an edition this build does not have) is refused with the number of the first line at
// fault and one line saying what is wrong with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/replay/replay.h"

namespace cascadium {

struct ReplayError {
  int64_t line = 0;     // counted from 1
  std::string message;  // one line, without the line number
};

// True with `replay` filled, or false with `error` set.
bool ReadReplay(std::string_view text, Replay& replay, ReplayError& error);

// The same reading a line at a time, for a file read as a stream: each line's fact is added to
// `into`'s lists, which the caller may empty as it goes, so that a file of any length is read
// in the room of one line; the edition and the end are kept there once read.
class ReplayLineReader {
 public:
  explicit ReplayLineReader(Replay& into);
  ~ReplayLineReader();
  ReplayLineReader(const ReplayLineReader&) = delete;
  ReplayLineReader& operator=(const ReplayLineReader&) = delete;

  // The next line, without its line feed; false with `error` set at the first fault.
  bool Take(std::string_view line, ReplayError& error);
  // At the end of the text, which ends inside a line when its last byte is not a line feed;
  // false with `error` set when the text is not a whole replay.
  bool Finish(bool endsInsideALine, ReplayError& error);
  int64_t Lines() const { return lines_; }
  // The clock readings of every clock line taken.
  uint64_t Readings() const;

 private:
  struct State;
  Replay& into_;
  std::unique_ptr<State> state_;
  int64_t lines_ = 0;
};

}  // namespace cascadium
