// SPDX-License-Identifier: MIT
// A replay file read as a stream, in the same room whatever its length. It is read through once
// before the run, checked as ReadReplay checks a text (the same line and message for the first
// fault), keeping only what a player needs before the first frame: the edition, the end and the
// number of clock readings. The run then reads it again as it goes, one piece at a time for
// each kind of line. A file that cannot be read twice (a pipe, a FIFO, a device) is copied to
// an unnamed temporary file on the first reading, which leaves nothing behind.
//
// The first reading never waits for long without asking whether to stop: a FIFO with no writer
// yet, or a device that never ends a line, gives way to a signal as a run does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/replay/replay.h"
#include "kit/replay/replay_source.h"

namespace cascadium {

// The longest line read; the longest a replay file writes is a few hundred bytes, so a longer
// one is judged by its first this many bytes, which are already at fault.
inline constexpr size_t kLongestReplayLine = 65536;

class ReplayStream final : public ReplaySource {
 public:
  // The signal that asks the reading to stop, or 0 to go on; asked between pieces and at least
  // every tenth of a second while no data comes.
  using StopRequest = std::function<int()>;

  struct Opening {
    std::unique_ptr<ReplayStream> stream;  // the file, checked whole; or nothing, and:
    std::string error;                     // "PATH:LINE: message" or "cannot read PATH: ..."
    int stoppedBy = 0;                     // the signal that stopped the reading
  };
  // Out of memory is thrown as std::bad_alloc.
  static Opening Open(const std::string& path, const StopRequest& stop);

  // Reads `size` bytes at `offset` into `into`: the count read, 0 at the end, or -1 on failure.
  using ReadAt = std::function<int64_t(char* into, size_t size, int64_t offset)>;
  // A file named `name` that can be read anywhere at any time, a page's file for one, read
  // through `readAt` alone.
  static Opening OpenFrom(const std::string& name, ReadAt readAt);

  ~ReplayStream() override;
  ReplayStream(const ReplayStream&) = delete;
  ReplayStream& operator=(const ReplayStream&) = delete;

  const EditionProfile* Edition() const override { return edition_; }
  const ReplayEnd& End() const override { return end_; }
  uint64_t Readings() const override { return readings_; }
  // These throw std::runtime_error when the file is no longer what was checked (it was
  // changed while the run went on).
  const ClockRun* NextClockRun() override;
  const RecordedKey* NextKey() override;
  const ReplayCheck* NextCheck() override;

  // The recorded clock by frame, as RecordedClock gives it, for frames asked in order (each at
  // least the one before).
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual uint32_t AtFrame(int64_t frame) = 0;
  };
  std::unique_ptr<Clock> NewClock();

  struct Cursor;

 private:
  ReplayStream() = default;

  std::string path_;
  int fd_ = -1;
  ReadAt readAt_;
  const EditionProfile* edition_ = nullptr;
  ReplayEnd end_;
  uint64_t readings_ = 0;
  std::unique_ptr<Cursor> clock_, keys_, checks_;
  ClockRun run_;
  RecordedKey key_;
  ReplayCheck check_;
};

}  // namespace cascadium
