// SPDX-License-Identifier: MIT
#include "kit/replay/replay_stream.h"

#include <fcntl.h>
#ifndef _WIN32
#include <poll.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "kit/cli/message.h"
#include "kit/replay/replay_reader.h"

namespace cascadium {
namespace {

constexpr size_t kPiece = 65536;
constexpr int kLookEveryMilliseconds = 100;

// Splits pieces of a text into lines, each given without its line feed. A line that grows past
// kLongestReplayLine is given at that length as soon as it does.
class LineSplitter {
 public:
  // `take` returns false to stop; Feed then returns false too.
  template <typename Take>
  bool Feed(std::string_view piece, Take&& take) {
    while (!piece.empty()) {
      const size_t feed = piece.find('\n');
      const std::string_view part = piece.substr(0, feed);
      const size_t room = kLongestReplayLine - pending_.size();
      if (part.size() > room) {
        pending_.append(part.substr(0, room));
        return take(std::string_view(pending_), true);
      }
      if (feed == std::string_view::npos) {
        pending_.append(part);
        return true;
      }
      bool goOn = true;
      if (pending_.empty()) {
        goOn = take(part, false);
      } else {
        pending_.append(part);
        goOn = take(std::string_view(pending_), false);
        pending_.clear();
      }
      if (!goOn) return false;
      piece.remove_prefix(feed + 1);
    }
    return true;
  }
  bool InsideALine() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

std::string CannotRead(const std::string& path, int error) {
  return "cannot read " + Printable(path) + ": " + std::strerror(error);
}

std::string Refusal(const std::string& path, const ReplayError& error) {
  return Printable(path) + ":" + std::to_string(error.line) + ": " + error.message;
}

// Writes all of `data` to `fd`: 0, or the errno of the write that failed.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

// One kind of line, read from the checked file from its start: its own reader keeps the
// file's order rules, so a file changed since it was checked is found out, and its lists are
// emptied of every other kind as it goes.
struct ReplayStream::Cursor {
  enum class Kind { kClock, kKey, kCheck };
  Cursor(const std::string& path, const ReadAt& readAt, Kind kind)
      : path(path), readAt(readAt), kind(kind), reader(facts), piece(kPiece) {}

  // Reads on until a fact of its kind is there; false at the end of the file.
  bool Fill() {
    while (Count() == 0) {
      if (start == filled) {
        if (over) return false;
        const int64_t got = readAt(piece.data(), piece.size(), offset);
        if (got < 0) throw std::runtime_error(CannotRead(path, errno != 0 ? errno : EIO));
        offset += got;
        start = 0;
        filled = static_cast<size_t>(got);
        if (got == 0) {
          over = true;
          ReplayError error;
          if (!reader.Finish(splitter.InsideALine(), error)) Changed();
          return false;
        }
      }
      // One line at a time, so that a fact is taken before the next line adds another.
      const std::string_view rest(piece.data() + start, filled - start);
      const size_t feed = rest.find('\n');
      const std::string_view part =
          feed == std::string_view::npos ? rest : rest.substr(0, feed + 1);
      start += part.size();
      splitter.Feed(part, [&](std::string_view line, bool overlong) {
        ReplayError error;
        if (overlong || !reader.Take(line, error)) Changed();
        if (kind != Kind::kClock) facts.clock.clear();
        if (kind != Kind::kKey) facts.keys.clear();
        if (kind != Kind::kCheck) facts.checks.clear();
        return true;
      });
    }
    return true;
  }
  size_t Count() const {
    switch (kind) {
      case Kind::kClock:
        return facts.clock.size() - taken;
      case Kind::kKey:
        return facts.keys.size() - taken;
      case Kind::kCheck:
        return facts.checks.size() - taken;
    }
    return 0;
  }
  // The index of the next fact.
  size_t Take() { return taken++; }
  // Empties the lists once every fact in them is taken.
  void Forget() {
    if (Count() != 0) return;
    facts.clock.clear();
    facts.keys.clear();
    facts.checks.clear();
    taken = 0;
  }
  [[noreturn]] void Changed() const {
    throw std::runtime_error("cannot read " + Printable(path) +
                             ": it changed while it was replayed");
  }

  const std::string& path;
  const ReadAt& readAt;
  Kind kind;
  Replay facts;
  ReplayLineReader reader;
  LineSplitter splitter;
  std::vector<char> piece;
  size_t start = 0, filled = 0;
  int64_t offset = 0;
  bool over = false;
  size_t taken = 0;
};

namespace {

// The reading before the run: every line checked, nothing of it kept but what the player needs
// first.
struct FirstReading {
  FirstReading() : reader(kept) {}
  // False once a line is at fault.
  bool Feed(std::string_view piece) {
    splitter.Feed(piece, [&](std::string_view line, bool overlong) {
      refused = !reader.Take(line, refusal);
      if (!refused && overlong) {
        refused = true;
        refusal = {reader.Lines(),
                   "a line longer than " + std::to_string(kLongestReplayLine) + " bytes"};
      }
      kept.clock.clear();
      kept.keys.clear();
      kept.checks.clear();
      return !refused;
    });
    return !refused;
  }
  // At the end of the text: false with `error` set when it is not a whole replay.
  bool Finish(const std::string& path, std::string& error) {
    if (!refused && reader.Finish(splitter.InsideALine(), refusal)) return true;
    error = Refusal(path, refusal);
    return false;
  }
  void Keep(const EditionProfile*& edition, ReplayEnd& end, uint64_t& readings) const {
    edition = kept.edition;
    end = kept.end;
    readings = reader.Readings();
  }

  Replay kept;
  ReplayLineReader reader;
  LineSplitter splitter;
  ReplayError refusal;
  bool refused = false;
};

}  // namespace

ReplayStream::Opening ReplayStream::Open(const std::string& path, const StopRequest& stop) {
  Opening opening;
  // Opened without waiting for a FIFO's writer; reading waits below, where a signal is heard.
#ifdef _WIN32
  // Windows has no FIFOs to wait on: a plain binary read.
  const int fd = open(path.c_str(), O_RDONLY | O_BINARY | O_NOINHERIT);
#else
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    opening.error = CannotRead(path, errno);
    return opening;
  }
  std::unique_ptr<ReplayStream> stream(new ReplayStream);
  stream->path_ = path;
  stream->fd_ = fd;
  struct stat file {};
  const bool again = fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
  int copy = -1;
  if (!again) {
    std::FILE* temporary = std::tmpfile();
    if (temporary == nullptr) {
      opening.error =
          "cannot keep a copy of " + Printable(path) + " to replay it: " + std::strerror(errno);
      return opening;
    }
    copy = dup(fileno(temporary));
    std::fclose(temporary);  // unnamed: the copy lives as long as its descriptor
    if (copy < 0) {
      opening.error = CannotRead(path, errno);
      return opening;
    }
  }
  FirstReading first;
  std::vector<char> piece(kPiece);
  for (;;) {
    if (int signal = stop()) {
      opening.stoppedBy = signal;
      if (copy >= 0) close(copy);
      return opening;
    }
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // Node's file system, under which the WebAssembly tool reads, has no poll: its reads return
    // at once, so there is nothing to wait on there either.
    pollfd ready{fd, POLLIN, 0};
    const int events = poll(&ready, 1, kLookEveryMilliseconds);
    if (events == 0 || (events < 0 && errno == EINTR)) continue;
#endif
    const ssize_t got = read(fd, piece.data(), piece.size());
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) {
      const int failure = errno;
      if (copy >= 0) close(copy);
      opening.error = CannotRead(path, failure);
      return opening;
    }
    if (got == 0) break;
    if (copy >= 0) {
      if (int failure = WriteAll(copy, piece.data(), static_cast<size_t>(got)); failure != 0) {
        close(copy);
        opening.error =
            "cannot keep a copy of " + Printable(path) + " to replay it: " + std::strerror(failure);
        return opening;
      }
    }
    if (!first.Feed({piece.data(), static_cast<size_t>(got)})) break;
  }
  if (!first.Finish(path, opening.error)) {
    if (copy >= 0) close(copy);
    return opening;
  }
  if (copy >= 0) {
    close(fd);
    stream->fd_ = copy;
  }
  stream->readAt_ = [fd = stream->fd_](char* into, size_t size, int64_t offset) -> int64_t {
#ifdef _WIN32
    // No pread: a seek and a read, the stream's reads coming one at a time.
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return static_cast<int64_t>(_read(fd, into, static_cast<unsigned>(size)));
#else
    ssize_t got = pread(fd, into, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR) got = pread(fd, into, size, static_cast<off_t>(offset));
    return got;
#endif
  };
  first.Keep(stream->edition_, stream->end_, stream->readings_);
  opening.stream = std::move(stream);
  return opening;
}

ReplayStream::Opening ReplayStream::OpenFrom(const std::string& name, ReadAt readAt) {
  Opening opening;
  std::unique_ptr<ReplayStream> stream(new ReplayStream);
  stream->path_ = name;
  stream->readAt_ = std::move(readAt);
  FirstReading first;
  std::vector<char> piece(kPiece);
  for (int64_t offset = 0;;) {
    const int64_t got = stream->readAt_(piece.data(), piece.size(), offset);
    if (got < 0) {
      opening.error = CannotRead(name, errno != 0 ? errno : EIO);
      return opening;
    }
    if (got == 0) break;
    offset += got;
    if (!first.Feed({piece.data(), static_cast<size_t>(got)})) break;
  }
  if (!first.Finish(name, opening.error)) return opening;
  first.Keep(stream->edition_, stream->end_, stream->readings_);
  opening.stream = std::move(stream);
  return opening;
}

ReplayStream::~ReplayStream() {
  if (fd_ >= 0) close(fd_);
}

const ClockRun* ReplayStream::NextClockRun() {
  if (!clock_) clock_ = std::make_unique<Cursor>(path_, readAt_, Cursor::Kind::kClock);
  clock_->Forget();
  if (!clock_->Fill()) return nullptr;
  run_ = clock_->facts.clock[clock_->Take()];
  return &run_;
}

const RecordedKey* ReplayStream::NextKey() {
  if (!keys_) keys_ = std::make_unique<Cursor>(path_, readAt_, Cursor::Kind::kKey);
  keys_->Forget();
  if (!keys_->Fill()) return nullptr;
  key_ = keys_->facts.keys[keys_->Take()];
  return &key_;
}

const ReplayCheck* ReplayStream::NextCheck() {
  if (!checks_) checks_ = std::make_unique<Cursor>(path_, readAt_, Cursor::Kind::kCheck);
  checks_->Forget();
  if (!checks_->Fill()) return nullptr;
  check_ = checks_->facts.checks[checks_->Take()];
  return &check_;
}

namespace {

// Frame f's reading is the (f + 2)nd, as RecordedClock counts; frames beyond the recording read
// its last, and a recording without readings reads 0.
class StreamedClock final : public ReplayStream::Clock {
 public:
  StreamedClock(const std::string& path, const ReplayStream::ReadAt& readAt)
      : cursor_(path, readAt, ReplayStream::Cursor::Kind::kClock) {}
  uint32_t AtFrame(int64_t frame) override {
    const uint64_t reading = static_cast<uint64_t>(frame < 0 ? 0 : frame) + 1;  // from 0
    while (reading >= start_ + run_.count) {
      cursor_.Forget();
      if (!cursor_.Fill()) break;
      start_ += run_.count;
      run_ = cursor_.facts.clock[cursor_.Take()];
    }
    return run_.hundredths;
  }

 private:
  ReplayStream::Cursor cursor_;
  ClockRun run_;        // the run that holds the reading last asked for, or the last run
  uint64_t start_ = 0;  // the index of its first reading
};

}  // namespace

std::unique_ptr<ReplayStream::Clock> ReplayStream::NewClock() {
  return std::make_unique<StreamedClock>(path_, readAt_);
}

}  // namespace cascadium
