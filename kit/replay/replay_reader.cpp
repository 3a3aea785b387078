// SPDX-License-Identifier: MIT
#include "kit/replay/replay_reader.h"

#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "kit/cli/message.h"

namespace cascadium {
namespace {

// Parses replay text line by line into a Replay, and says which line is at fault and why.
// ReadReplay cuts the text at line feeds and feeds ReplayLineReader, which counts the lines and
// hands them to Reader. Reader chooses a parser by number for the first two lines and by first
// word for the rest. It remembers what earlier lines allow later ones, so lines must come in file
// order, with Finish called after the last.
constexpr size_t kLongestQuote = 60;

// A line as a message quotes it: cut short if long, control characters written out.
std::string Quoted(std::string_view text) {
  // The limit counts characters before Printable, so a quote with control characters may come out
  // longer.
  if (text.size() <= kLongestQuote) return "'" + Printable(text) + "'";
  return "'" + Printable(text.substr(0, kLongestQuote)) + "...'";
}

// Splits `line` at single blanks into exactly `fields.size()` non-empty fields, the last taking
// the rest of the line.
template <size_t N>
bool Split(std::string_view line, std::array<std::string_view, N>& fields) {
  for (size_t i = 0; i + 1 < N; ++i) {
    size_t blank = line.find(' ');
    // A blank at position 0 means an empty field: a leading blank, or two in a row.
    if (blank == std::string_view::npos || blank == 0) return false;
    fields[i] = line.substr(0, blank);
    line.remove_prefix(blank + 1);
  }
  // Blanks inside the last field are not refused here but by whatever reads it, as ReadNumber does
  // with " 5".
  fields[N - 1] = line;
  return !line.empty();
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// A count in decimal, 0 to 2^63 - 1, without a sign or leading zeros.
std::optional<int64_t> ReadNumber(std::string_view text) {
  // Digits are checked first because from_chars would take a minus sign. A number of 2^63 or more
  // passes this line and fails below as out of range.
  if (!AllDigits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds since midnight with exactly two decimals, below 86400, in hundredths.
std::optional<uint32_t> ReadTimeOfDay(std::string_view text) {
  size_t point = text.find('.');
  // The point and two decimals make three characters: in "36000.05" the size is 8 and the point is
  // at 5.
  if (point == std::string_view::npos || text.size() - point != 3) return std::nullopt;
  std::optional<int64_t> seconds = ReadNumber(text.substr(0, point));
  std::string_view hundredths = text.substr(point + 1);
  if (!seconds || *seconds >= 86400 || !AllDigits(hundredths)) return std::nullopt;
  // "36000.05" gives 3600000 + 0 + 5 = 3600005.
  return static_cast<uint32_t>(*seconds * 100 + (hundredths[0] - '0') * 10 + (hundredths[1] - '0'));
}

// Upper-case digits are refused, which keeps one spelling for each digest.
std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// Lower-case hexadecimal of exactly `bytes.size()` bytes, the most significant first.
bool ReadHex(std::string_view text, std::span<uint8_t> bytes) {
  // Checked before the loop, so both digits of a byte are inside `text`. A bad digit further on
  // leaves the earlier bytes written.
  if (text.size() != bytes.size() * 2) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::optional<uint8_t> high = HexDigit(text[2 * i]);
    std::optional<uint8_t> low = HexDigit(text[2 * i + 1]);
    if (!high || !low) return false;
    bytes[i] = static_cast<uint8_t>(*high << 4 | *low);
  }
  return true;
}

std::optional<uint32_t> ReadCrc(std::string_view text) {
  std::array<uint8_t, 4> bytes{};
  if (!ReadHex(text, bytes)) return std::nullopt;
  // Each byte is widened to 32 unsigned bits before its shift, so a high first byte does not reach
  // an int's sign bit.
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Judges each line against those before it. Clock, Key, Check and End change the counters and the
// replay only after all their checks have passed.
class Reader {
 public:
  explicit Reader(Replay& replay) : replay_(replay) {}

  // Takes line number `number`; an empty message when it is sound.
  std::string Take(int64_t number, std::string_view line) {
    if (ended_) return "nothing may follow the end line";
    if (number == 1) return Version(line);
    if (number == 2) return Edition(line);
    std::string_view kind = line.substr(0, line.find(' '));
    // Kept before it is overwritten: Clock must know whether the line above was a clock line too.
    const bool afterClock = afterClock_;
    afterClock_ = kind == "clock";
    if (kind == "clock") return Clock(line, afterClock);
    if (kind == "key") return Key(line);
    if (kind == "check") return Check(line);
    if (kind == "end") return End(line);
    return "expected a clock, key, check or end line, found " + Quoted(line);
  }

  bool Ended() const { return ended_; }
  uint64_t Readings() const { return readings_; }

 private:
  static std::string Version(std::string_view line) {
    std::array<std::string_view, 2> fields;
    if (!Split(line, fields) || fields[0] != kReplayMagic || !AllDigits(fields[1])) {
      return "not a replay file (it would begin " + Quoted(ExpectedVersionLine()) + "), found " +
             Quoted(line);
    }
    // A version with a leading zero, or too large to read, comes back empty and so compares
    // unequal as well.
    if (ReadNumber(fields[1]) != kReplayVersion) {
      return "replay version " + Printable(fields[1]) + ", but this build reads version " +
             std::to_string(kReplayVersion) + " only";
    }
    return {};
  }

  static std::string ExpectedVersionLine() {
    return std::string(kReplayMagic) + " " + std::to_string(kReplayVersion);
  }

  std::string Edition(std::string_view line) {
    std::array<std::string_view, 2> fields;
    if (!Split(line, fields) || fields[0] != "edition") {
      return "expected the edition line ('edition 1.4' and the like), found " + Quoted(line);
    }
    replay_.edition = FindEdition(fields[1]);
    if (replay_.edition == nullptr) {
      return "unknown edition " + Quoted(fields[1]) + " (this build has " +
             EditionNameList("and") + ")";
    }
    return {};
  }

  std::string Clock(std::string_view line, bool afterClock) {
    std::array<std::string_view, 3> fields;
    std::optional<uint32_t> hundredths;
    std::optional<int64_t> count;
    if (Split(line, fields)) {
      hundredths = ReadTimeOfDay(fields[1]);
      count = ReadNumber(fields[2]);
    }
    // Fields that did not split leave both values empty, so this one test covers a wrong shape and
    // wrong values.
    if (!hundredths || !count || *count == 0) {
      return "malformed clock line " + Quoted(line) +
             " (expected clock SECONDS COUNT: seconds since midnight below 86400 with two "
             "decimals, a count of 1 or more)";
    }
    // "clock 1.00 2" straight after "clock 1.00 3" is refused, but with a key line between them
    // both stand.
    if (afterClock && lastClock_ == *hundredths) {
      return "clock line with the reading of the line above (equal readings in a row are one "
             "line)";
    }
    // Compared by subtraction, which cannot wrap since readings_ never passes kMostReadings;
    // adding first could.
    if (static_cast<uint64_t>(*count) > kMostReadings - readings_) {
      return "more clock readings than a run can have (2^63 - 1)";
    }
    readings_ += static_cast<uint64_t>(*count);
    lastClock_ = *hundredths;
    replay_.clock.push_back({*hundredths, static_cast<uint64_t>(*count)});
    return {};
  }

  std::string Key(std::string_view line) {
    std::array<std::string_view, 3> fields;
    std::optional<int64_t> frame;
    if (Split(line, fields)) frame = ReadNumber(fields[1]);
    if (!frame || *frame == 0) {
      return "malformed key line " + Quoted(line) + " (expected key FRAME NAME, frame 1 or more)";
    }
    std::optional<KeyText> key = ReadKeyName(fields[2]);
    if (!key) return "unknown key " + Quoted(fields[2]);
    // An equal frame is accepted, since several keys can enter the queue in one frame.
    if (*frame < lastKeyFrame_) {
      return "key for frame " + std::to_string(*frame) + " after one for frame " +
             std::to_string(lastKeyFrame_) + " (keys go in the order they entered the queue)";
    }
    // The check of frame 1000 closes that frame: a key for 1000 must stand above it, and one for
    // 1001 may follow.
    if (*frame <= lastCheckFrame_) {
      return "key for frame " + std::to_string(*frame) + " after the check of frame " +
             std::to_string(lastCheckFrame_);
    }
    lastKeyFrame_ = *frame;
    replay_.keys.push_back({*frame, *key});
    return {};
  }

  std::string Check(std::string_view line) {
    std::array<std::string_view, 6> fields;
    std::optional<int64_t> frame;
    std::optional<uint32_t> flow;
    std::optional<uint32_t> particles;
    if (Split(line, fields) && fields[2] == "flow" && fields[4] == "particles") {
      frame = ReadNumber(fields[1]);
      flow = ReadCrc(fields[3]);
      particles = ReadCrc(fields[5]);
    }
    if (!frame || !flow || !particles) {
      return "malformed check line " + Quoted(line) +
             " (expected check FRAME flow CRC particles CRC, each CRC eight hexadecimal digits)";
    }
    // Starting from 0, the checks due are 1000, 2000 and so on, so a skipped or repeated one is
    // refused.
    if (*frame != lastCheckFrame_ + kFramesPerCheck) {
      return "check for frame " + std::to_string(*frame) + " where the check of frame " +
             std::to_string(lastCheckFrame_ + kFramesPerCheck) + " is due";
    }
    if (*frame < lastKeyFrame_) {
      return "check of frame " + std::to_string(*frame) + " after a key for frame " +
             std::to_string(lastKeyFrame_);
    }
    lastCheckFrame_ = *frame;
    replay_.checks.push_back({*frame, *flow, *particles});
    return {};
  }

  std::string End(std::string_view line) {
    std::array<std::string_view, 10> fields;
    ReplayEnd end;
    std::optional<int64_t> frames;
    bool sound = Split(line, fields) && fields[2] == "esc" &&
                 (fields[3] == "yes" || fields[3] == "no") && fields[4] == "flow" &&
                 fields[6] == "particles" && fields[8] == "screen";
    if (sound) {
      frames = ReadNumber(fields[1]);
      // The frame count is tested before it is used, and the digests go into a local `end`, so a
      // bad line leaves the replay's own end untouched.
      sound = frames && *frames > 0 && ReadHex(fields[5], end.flow) &&
              ReadHex(fields[7], end.particles) && ReadHex(fields[9], end.screen);
    }
    if (!sound) {
      return "malformed end line " + Quoted(line) +
             " (expected end FRAMES esc yes|no flow SHA256 particles SHA256 screen SHA256, "
             "frames 1 or more)";
    }
    end.frames = *frames;
    end.endedByEsc = fields[3] == "yes";
    if (end.frames < lastKeyFrame_) {
      return "end at frame " + std::to_string(end.frames) + " before a key for frame " +
             std::to_string(lastKeyFrame_);
    }
    // Division drops the remainder: 41234 frames need 41000 as the last check, and 999 need none,
    // which matches the initial 0.
    if (end.frames / kFramesPerCheck * kFramesPerCheck != lastCheckFrame_) {
      return "end at frame " + std::to_string(end.frames) + " without the check of frame " +
             std::to_string(lastCheckFrame_ + kFramesPerCheck);
    }
    replay_.end = end;
    ended_ = true;
    return {};
  }

  static constexpr uint64_t kMostReadings = std::numeric_limits<int64_t>::max();

  Replay& replay_;
  bool ended_ = false;
  // False at first, so the initial lastClock_ is not taken for a reading and a recording may begin
  // with "clock 0.00 1".
  bool afterClock_ = false;
  uint64_t readings_ = 0;
  uint32_t lastClock_ = 0;
  int64_t lastKeyFrame_ = 0;
  int64_t lastCheckFrame_ = 0;
};

}  // namespace

// Wraps Reader, which is local to this file, so that ReplayLineReader can own one through a
// pointer.
struct ReplayLineReader::State {
  explicit State(Replay& into) : reader(into) {}
  Reader reader;
};

// The Reader inside keeps a reference to `into`, which must outlive this object.
ReplayLineReader::ReplayLineReader(Replay& into)
    : into_(into), state_(std::make_unique<State>(into)) {
  into_ = Replay{};
}

// Defined here because destroying the unique_ptr needs State to be a complete type.
ReplayLineReader::~ReplayLineReader() = default;

// On false, what earlier lines put into the replay stays there; ReadReplay clears it, and other
// callers must see to it themselves.
bool ReplayLineReader::Take(std::string_view line, ReplayError& error) {
  ++lines_;
  std::string message = state_->reader.Take(lines_, line);
  if (message.empty()) return true;
  error = {lines_, std::move(message)};
  return false;
}

bool ReplayLineReader::Finish(bool endsInsideALine, ReplayError& error) {
  if (lines_ == 0 && !endsInsideALine) {
    error = {1, "empty, not a replay file"};
    return false;
  }
  if (endsInsideALine) {
    error = {lines_ + 1, "truncated: the file ends inside this line"};
    return false;
  }
  if (!state_->reader.Ended()) {
    error = {lines_, "truncated: the file ends after this line, without its end line"};
    return false;
  }
  return true;
}

uint64_t ReplayLineReader::Readings() const { return state_->reader.Readings(); }

bool ReadReplay(std::string_view text, Replay& replay, ReplayError& error) {
  ReplayLineReader reader(replay);
  // Empties the replay on any failure, so a caller is not left with half a run; `error` keeps the
  // reason.
  auto fail = [&] {
    replay = Replay{};
    return false;
  };
  while (!text.empty()) {
    size_t end = text.find('\n');
    // A rest without a line feed is not parsed, even if it reads as a sound end line: being left
    // in `text`, it makes Finish report a truncated file.
    if (end == std::string_view::npos) break;
    if (!reader.Take(text.substr(0, end), error)) return fail();
    text.remove_prefix(end + 1);
  }
  if (!reader.Finish(!text.empty(), error)) return fail();
  return true;
}

}  // namespace cascadium
