// SPDX-License-Identifier: MIT
// The replay reader on any text. Input: the text itself.
//
// The reader accepts a text or refuses it naming a line; both are checked against a reading of
// the format of its own: lines end in a line feed; fields are separated by single blanks;
// line 1 is "cascadium-replay 1", line 2 "edition" and one of the four editions, then clock,
// key and check lines in the order things happened and an end line last. An accepted text
// must give the same facts as that reading, and written back by the writer, the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "fuzz/fuzz_input.h"
#include "kit/replay/replay_reader.h"
#include "kit/replay/replay_stream.h"
#include "kit/replay/replay_writer.h"

namespace cascadium::fuzz {
namespace {

// Gives one text to ReadReplay, to the independent Read below and to a ReplayStream, and aborts
// through Require when they disagree. Read checks line by line, and its result carries either the
// first line at fault or the facts. Replay keeps clock runs, keys and checks in separate lists, so
// Read also notes the order of the line kinds, which WrittenBack needs to interleave them again.
// Lines count from 1, which leaves 0 free to mean no error.
constexpr int64_t kNoError = 0;
constexpr std::string_view kLargest = "9223372036854775807";  // 2^63 - 1

// Splits at every blank without merging, so a doubled blank yields an empty field that later tests
// refuse. An empty line yields one empty field, so f[0] exists for any line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::string_view::size_type at = 0;
  for (;;) {
    std::string_view::size_type blank = line.find(' ', at);
    fields.push_back(line.substr(at, blank == std::string_view::npos ? blank : blank - at));
    if (blank == std::string_view::npos) return fields;
    at = blank + 1;
  }
}

// Accepts one spelling per number: "0" and "70" pass, "07" and "+7" do not. Otherwise an accepted
// text could not come back byte for byte.
std::optional<int64_t> Count(std::string_view text) {
  if (text.empty() || text.size() > kLargest.size()) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Digit strings of equal length sort as their numbers do, so comparing text here keeps the
  // conversion below from overflowing.
  if (text.size() == kLargest.size() && text > kLargest) return std::nullopt;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// Takes exactly `digits` lower-case digits: "1f" gives 1 * 16 + 15 = 31, "1F" is refused. The mask
// keeps 32 bits, enough for the 2 and 8 digits asked for here.
std::optional<uint64_t> Hex(std::string_view text, size_t digits) {
  if (text.size() != digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    value = (value << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFFFFFF;
  }
  return value;
}

std::optional<ReplayDigest> Digest(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  ReplayDigest digest{};
  for (size_t i = 0; i < 32; ++i) {
    // Digits 2i and 2i + 1 make byte i, so the digest keeps the order of the text.
    std::optional<uint64_t> byte = Hex(text.substr(2 * i, 2), 2);
    if (!byte) return std::nullopt;
    digest[i] = static_cast<uint8_t>(*byte);
  }
  return digest;
}

// The key names, spelt out: the named keys, the printable characters, and codes for the rest.
std::optional<KeyText> Key(std::string_view name) {
  struct Named {
    const char* name;
    uint8_t length, first, second;
  };
  static constexpr Named kNamed[] = {
      {"backspace", 1, 8, 0}, {"tab", 1, 9, 0},  {"enter", 1, 13, 0}, {"esc", 1, 27, 0},
      {"space", 1, 32, 0},    {"f1", 2, 0, 59},  {"f2", 2, 0, 60},    {"f3", 2, 0, 61},
      {"f4", 2, 0, 62},       {"f5", 2, 0, 63},  {"f6", 2, 0, 64},    {"f7", 2, 0, 65},
      {"f8", 2, 0, 66},       {"f9", 2, 0, 67},  {"f10", 2, 0, 68},   {"f12", 2, 0, 134},
      {"home", 2, 0, 71},     {"up", 2, 0, 72},  {"pgup", 2, 0, 73},  {"left", 2, 0, 75},
      {"right", 2, 0, 77},    {"end", 2, 0, 79}, {"down", 2, 0, 80},  {"pgdn", 2, 0, 81},
      {"ins", 2, 0, 82},      {"del", 2, 0, 83},
  };
  for (const Named& named : kNamed) {
    if (name == named.name) return KeyText{named.length, {named.first, named.second}};
  }
  // Starts at 33, not 32: the blank has to be spelt "space".
  if (name.size() == 1 && name[0] >= 33 && name[0] <= 126) {
    return KeyText{1, {static_cast<uint8_t>(name[0]), 0}};
  }
  for (bool extended : {false, true}) {
    std::string_view prefix = extended ? "extended " : "code ";
    if (!name.starts_with(prefix)) continue;
    std::optional<int64_t> code = Count(name.substr(prefix.size()));
    if (!code || *code > 255) return std::nullopt;
    KeyText key = extended ? KeyText{2, {0, static_cast<uint8_t>(*code)}}
                           : KeyText{1, {static_cast<uint8_t>(*code), 0}};
    // A key with a name may not be given by its code, so that each key has one spelling: "code 27"
    // is refused because it is "esc", "extended 72" because it is "up".
    for (const Named& named : kNamed) {
      if (key == KeyText{named.length, {named.first, named.second}}) return std::nullopt;
    }
    // Printable characters stand for themselves, so "code 65" is refused in favour of "A", while
    // "code 200" passes.
    if (!extended && *code >= 33 && *code <= 126) return std::nullopt;
    return key;
  }
  return std::nullopt;
}

// Read leaves replay.edition unset and keeps the name in `edition`; the comparison with the
// reader's result goes by that name.
struct Expected {
  int64_t errorLine = kNoError;
  std::string edition;
  Replay replay;
  std::vector<char> order;  // the kind of each line after the first two: c, k, x (check), e
};

// The line at fault, or kNoError with the facts filled in.
Expected Read(std::string_view text) {
  Expected expected;
  Replay& replay = expected.replay;
  // Answered first because text.back() below needs at least one character.
  if (text.empty()) {
    expected.errorLine = 1;
    return expected;
  }
  std::vector<std::string_view> lines;
  std::string_view::size_type at = 0;
  while (at < text.size()) {
    std::string_view::size_type end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    // Both values end the loop after the last line, so a closing line feed adds no empty line:
    // "a\n" gives one line.
    at = end == std::string_view::npos ? text.size() + 1 : end + 1;
  }
  const bool lastLineEnds = text.back() == '\n';
  int64_t lastKey = 0;
  int64_t lastCheck = 0;
  uint64_t readings = 0;
  bool ended = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t number = static_cast<int64_t>(i) + 1;
    // Set before any test of the line, so each early return below already carries the right
    // number.
    expected.errorLine = number;
    // A last line without its line feed is at fault even when its fields are good.
    if (i + 1 == lines.size() && !lastLineEnds) return expected;
    // The end line must be the last; whatever follows it is the fault, not the end line itself.
    if (ended) return expected;
    std::vector<std::string_view> f = Fields(lines[i]);
    if (i == 0) {
      if (f.size() != 2 || f[0] != "cascadium-replay" || f[1] != "1") return expected;
      continue;
    }
    if (i == 1) {
      if (f.size() != 2 || f[0] != "edition" || FindEdition(f[1]) == nullptr) return expected;
      expected.edition = f[1];
      continue;
    }
    if (f[0] == "clock") {
      if (f.size() != 3) return expected;
      std::string_view seconds = f[1];
      std::string_view::size_type point = seconds.find('.');
      // The point and two decimals make 3 characters: "12.34" has size 5 and its point at 2.
      if (point == std::string_view::npos || seconds.size() - point != 3) return expected;
      std::optional<int64_t> whole = Count(seconds.substr(0, point));
      std::optional<int64_t> hundredths = Count(seconds.substr(point + 1));
      // Count refuses a leading zero, which two decimals may well have.
      if (seconds[point + 1] == '0') hundredths = Count(seconds.substr(point + 2));
      std::optional<int64_t> count = Count(f[2]);
      if (!whole || *whole >= 86400 || !hundredths || !count || *count < 1) return expected;
      // "12.05" becomes 12 * 100 + 5 = 1205. The largest value, 8639999, fits easily in 32 bits.
      uint32_t value = static_cast<uint32_t>(*whole * 100 + *hundredths);
      // Neighbouring clock lines with equal readings must be one line with a larger count. With a
      // key or check line between them the same reading may appear again.
      if (!expected.order.empty() && expected.order.back() == 'c' &&
          replay.clock.back().hundredths == value) {
        return expected;
      }
      // Compares with the room left instead of adding first, so the total stays within INT64_MAX
      // and the sum cannot wrap.
      if (static_cast<uint64_t>(*count) > static_cast<uint64_t>(INT64_MAX) - readings) {
        return expected;
      }
      readings += static_cast<uint64_t>(*count);
      replay.clock.push_back({value, static_cast<uint64_t>(*count)});
      expected.order.push_back('c');
    } else if (f[0] == "key") {
      if (f.size() < 3) return expected;
      std::optional<int64_t> frame = Count(f[1]);
      // Takes the rest of the line, not f[2], since a name such as "code 200" holds a blank. In
      // "key 12 code 200" it starts at 3 + 2 + 2 = 7.
      std::string_view name = lines[i].substr(f[0].size() + f[1].size() + 2);
      std::optional<KeyText> key = Key(name);
      // Several keys may share a frame, but a key belongs before the check of its own frame: after
      // the check of frame 1000 the next key is in frame 1001 at the earliest.
      if (!frame || *frame < 1 || !key || *frame < lastKey || *frame <= lastCheck) {
        return expected;
      }
      lastKey = *frame;
      replay.keys.push_back({*frame, *key});
      expected.order.push_back('k');
    } else if (f[0] == "check") {
      if (f.size() != 6 || f[2] != "flow" || f[4] != "particles") return expected;
      std::optional<int64_t> frame = Count(f[1]);
      std::optional<uint64_t> flow = Hex(f[3], 8);
      std::optional<uint64_t> particles = Hex(f[5], 8);
      // Checks come at 1000, 2000 and so on without a gap. A key in frame 1500 before the first
      // check makes that check a fault, as it would go back in time.
      if (!frame || !flow || !particles || *frame != lastCheck + 1000 || *frame < lastKey) {
        return expected;
      }
      lastCheck = *frame;
      replay.checks.push_back(
          {*frame, static_cast<uint32_t>(*flow), static_cast<uint32_t>(*particles)});
      expected.order.push_back('x');
    } else if (f[0] == "end") {
      if (f.size() != 10 || f[2] != "esc" || (f[3] != "yes" && f[3] != "no") || f[4] != "flow" ||
          f[6] != "particles" || f[8] != "screen") {
        return expected;
      }
      std::optional<int64_t> frames = Count(f[1]);
      std::optional<ReplayDigest> flow = Digest(f[5]);
      std::optional<ReplayDigest> particles = Digest(f[7]);
      std::optional<ReplayDigest> screen = Digest(f[9]);
      // The last check must be the one due by the final frame: an end at 2500 needs the check of
      // 2000, an end at 2000 needs it too, and an end at 999 needs none.
      if (!frames || *frames < 1 || !flow || !particles || !screen || *frames < lastKey ||
          *frames - *frames % 1000 != lastCheck) {
        return expected;
      }
      replay.end = {*frames, f[3] == "yes", *flow, *particles, *screen};
      expected.order.push_back('e');
      ended = true;
    } else {
      return expected;
    }
  }
  if (!ended) return expected;  // the number of the last line, after which the end is missing
  expected.errorLine = kNoError;
  return expected;
}

class TextSink : public ReplaySink {
 public:
  bool Take(std::string_view piece) override {
    text += piece;
    return true;
  }
  std::string text;
};

// The facts written again in the order the text gave them.
std::string WrittenBack(const Replay& replay, const std::vector<char>& order) {
  // Needs the edition the reader found, so call it only for an accepted text. The three indexes
  // advance separately, each by one for a line of its kind.
  TextSink sink;
  ReplayWriter writer(sink, *replay.edition);
  size_t clock = 0, key = 0, check = 0;
  for (char kind : order) {
    if (kind == 'c') {
      // The writer takes single readings, so a run is played out one by one and the cost grows
      // with the count, not with the length of the text.
      for (uint64_t n = 0; n < replay.clock[clock].count; ++n) {
        writer.ClockRead(replay.clock[clock].hundredths);
      }
      ++clock;
    } else if (kind == 'k') {
      writer.KeyEntered(replay.keys[key].frame, replay.keys[key].key);
      ++key;
    } else if (kind == 'x') {
      writer.Checked(replay.checks[check++]);
    } else {
      writer.Ended(replay.end);
    }
  }
  return sink.text;
}

// A short clock line can claim an enormous count. Above this total only the writing back is
// skipped; the other comparisons still run.
constexpr uint64_t kMostReadingsWrittenBack = 100'000;

// The text read as a stream in short pieces of changing length, so lines break across pieces.
ReplayStream::Opening ReadAsStream(std::string_view text) {
  return ReplayStream::OpenFrom("fuzz", [text](char* into, size_t size, int64_t offset) -> int64_t {
    const auto at = static_cast<size_t>(offset);
    if (at >= text.size()) return 0;
    // The length depends on the offset, from 1 to 13 bytes: with enough room the pieces start at
    // 0, 1, 3, 7 and 15 and hold 1, 2, 4, 8 and 3 bytes. The same text is thus cut the same way
    // whenever a failure is repeated.
    const size_t length = std::min({size, text.size() - at, 1 + at % 13});
    text.copy(into, length, at);
    return static_cast<int64_t>(length);
  });
}

// Everything a player takes from the stream, in turn, against what was read whole.
void RequireTheSameAsStream(ReplayStream& stream, const Replay& replay) {
  Require(stream.Edition() == replay.edition && stream.End() == replay.end,
          "a stream knows the edition and the end before the run");
  // Each kind is drained to its end before the next, so the stream has to keep separate places for
  // clock, keys and checks, even though their lines are mixed in the text.
  std::vector<ClockRun> clock;
  while (const ClockRun* run = stream.NextClockRun()) clock.push_back(*run);
  std::vector<RecordedKey> keys;
  while (const RecordedKey* key = stream.NextKey()) keys.push_back(*key);
  std::vector<ReplayCheck> checks;
  while (const ReplayCheck* check = stream.NextCheck()) checks.push_back(*check);
  Require(clock == replay.clock && keys == replay.keys && checks == replay.checks,
          "a stream gives the lines read whole, in turn");
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium;
  using namespace cascadium::fuzz;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  ReplayError error;
  const bool read = ReadReplay(text, replay, error);
  Expected expected = Read(text);
  ReplayStream::Opening streamed = ReadAsStream(text);
  // Comes before everything else because the accepted path below dereferences streamed.stream.
  Require((streamed.stream != nullptr) == read, "a stream is refused where the text is");
  if (!read) {
    Require(streamed.error == "fuzz:" + std::to_string(error.line) + ": " + error.message,
            "a stream is refused at the same line for the same reason");
    Require(expected.errorLine != kNoError, "a text the format allows is read");
    Require(error.line == expected.errorLine, "the refusal names the first line at fault");
    Require(!error.message.empty(), "a refusal says why");
    Require(error.message.find('\n') == std::string::npos, "the reason is one line");
    // The caller's Replay must come back without an edition, clock runs or keys, even if lines
    // before the fault were good.
    Require(replay.edition == nullptr && replay.clock.empty() && replay.keys.empty(),
            "nothing of a refused text is kept");
    return 0;
  }
  Require(expected.errorLine == kNoError, "a text the format does not allow is refused");
  Require(replay.edition != nullptr && replay.edition->name == expected.edition,
          "the edition named");
  Require(replay.clock == expected.replay.clock, "the same clock readings");
  Require(replay.keys == expected.replay.keys, "the same keys in the same frames");
  Require(replay.checks == expected.replay.checks, "the same checks");
  Require(replay.end == expected.replay.end, "the same end");
  RequireTheSameAsStream(*streamed.stream, replay);
  // This sum cannot wrap: the clock runs were just found equal to those of Read, which bounds
  // their total.
  uint64_t readings = 0;
  for (const ClockRun& run : replay.clock) readings += run.count;
  if (readings <= kMostReadingsWrittenBack) {
    Require(WrittenBack(replay, expected.order) == text, "written back, the same bytes");
  }
  return 0;
}
