// SPDX-License-Identifier: MIT
// The replay file's text: what the writer writes for each fact, that the reader takes back
// exactly that, and the one line the reader gives for each way a text can fail to be a replay.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kit/replay/recorded_clock.h"
#include "kit/replay/replay_reader.h"
#include "kit/replay/replay_stream.h"
#include "kit/replay/replay_writer.h"

namespace cascadium {
namespace {

// Runs a replay writer into a sink held in memory and sets its text against a sample spelled out
// by hand, then gives that same sample, and damaged texts, to the reader. One made-up run of 2003
// frames serves both directions: the feeding function produces its facts, the sample text is what
// they must become, and cutting that text short gives the truncated cases. The refused texts go
// through the whole-text reader and the stream alike, which must agree on line and message. The
// strings at namespace level are initialized from top to bottom, so each has to stand below those
// it is built from.
class MemorySink : public ReplaySink {
 public:
  bool Take(std::string_view piece) override {
    // Counted before the refusal, so a refused piece is an attempt that shows in the count; the
    // test of a refusing sink relies on that.
    ++pieces;
    if (refuse) return false;
    text += piece;
    return true;
  }
  std::string text;
  int pieces = 0;
  bool refuse = false;
};

// The last line gets its newline too, so two results can be joined with + and still be whole
// lines. The views may point at temporary strings in the caller's list, which live until the
// call's full expression ends.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += '\n';
  return text;
}

ReplayDigest DigestOf(uint8_t first) {
  ReplayDigest digest{};
  // The cast wraps past 255: starting at 0xf0, the first sixteen bytes run f0 to ff and the next
  // sixteen 00 to 0f.
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(first + i);
  return digest;
}

// These are the digests starting at 0x10, 0xa0 and 0xf0 as lower-case text, two digits a byte.
// They are literals, not formatted from the bytes, so a wrong digit order in the writer can't
// cancel itself out.
const std::string kDigest10 = "101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f";
const std::string kDigestA0 = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf";
const std::string kDigestF0 = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff000102030405060708090a0b0c0d0e0f";
const std::string kEndLine =
    "end 2003 esc yes flow " + kDigest10 + " particles " + kDigestA0 + " screen " + kDigestF0;

// A short run as the recorder would give it: start-up reads the clock twice, every frame once.
// Frames `from` to `to` of it, the start-up's readings with frame 1.
void FeedSampleRun(ReplayWriter& writer, int64_t from, int64_t to) {
  // Tied to frame 1, so that feeding 1 to 1200 and then 1201 to 2003 gives the same facts as
  // feeding 1 to 2003 at once.
  if (from == 1) {
    writer.ClockRead(3'600'000);
    writer.ClockRead(3'600'000);
  }
  for (int64_t frame = from; frame <= to; ++frame) {
    // The division steps the clock a hundredth at frames 700 and 1400. The reading goes in before
    // the frame's keys and check, so the clock line above a key counts that key's own frame: two
    // start-up readings and frames 1 to 5 make the 7 above the first key.
    writer.ClockRead(3'600'000 + static_cast<uint32_t>(frame / 700));
    if (frame == 5) writer.KeyEntered(5, OrdinaryKey(kPlusCode));
    if (frame == 5) writer.KeyEntered(5, ExtendedKey(kExtendedUp));
    // Fed ahead of the check of frame 1000, since the reader refuses a key for a frame whose check
    // has already gone by.
    if (frame == 1000) writer.KeyEntered(1000, OrdinaryKey(kTabCode));
    if (frame % 1000 == 0) {
      // The flow value doubles at frame 2000, 0x1a2b3c4d to 0x3456789a, so mixed-up checks would
      // show. The particle value has leading zeros, which the text must keep to make eight digits.
      writer.Checked({frame, 0x1a2b3c4du * static_cast<uint32_t>(frame / 1000), 0x0000beefu});
    }
    if (frame == 2003) writer.KeyEntered(2003, OrdinaryKey(kEscCode));
  }
}

const ReplayEnd kSampleEnd{2003, true, DigestOf(0x10), DigestOf(0xa0), DigestOf(0xf0)};

std::string WriteSampleRun(MemorySink& sink) {
  ReplayWriter writer(sink, kEdition13);
  FeedSampleRun(writer, 1, 2003);
  writer.Ended(kSampleEnd);
  return sink.text;
}

// A key or check closes the clock line, so a reading may return on the next clock line, as
// 36000.00 does with 7 and then 694. Frames 6 to 699 make the 694, and 700 to 1000 the 301. The
// counts add up to 2005: 2003 frames and the two start-up readings.
const std::string kSampleText = Lines({
    "cascadium-replay 1",
    "edition 1.3",
    "clock 36000.00 7",  // the two start-up readings and frames 1 to 5
    "key 5 +",
    "key 5 up",
    "clock 36000.00 694",
    "clock 36000.01 301",
    "key 1000 tab",
    "check 1000 flow 1a2b3c4d particles 0000beef",
    "clock 36000.01 399",
    "clock 36000.02 601",
    "check 2000 flow 3456789a particles 0000beef",
    "clock 36000.02 3",
    "key 2003 esc",
    kEndLine,
});

TEST(ReplayWriter, WritesEachFactOnALineInTheOrderThingsHappened) {
  MemorySink sink;
  EXPECT_EQ(WriteSampleRun(sink), kSampleText);
}

// A replay of the run so far, taken while the recording goes on: the text the run would have
// had if it had ended there, and the recording after it as if nothing had been taken.
TEST(ReplayWriter, GivesTheRunSoFarWithoutDisturbingTheRecording) {
  MemorySink whole;
  const std::string ended = WriteSampleRun(whole);
  MemorySink sink;
  ReplayWriter writer(sink, kEdition13);
  FeedSampleRun(writer, 1, 1200);
  const std::string zeros(64, '0');
  // What the sink already has and what the writer still holds make the whole text together. The
  // run so far stops inside the 399 readings after the first check: frames 1001 to 1200 give the
  // 200. The empty digests come out as 64 zeros each.
  EXPECT_EQ(
      sink.text + writer.TextToCome({1200, false, {}, {}, {}}),
      kSampleText.substr(0, kSampleText.find("check 1000")) +
          Lines({"check 1000 flow 1a2b3c4d particles 0000beef", "clock 36000.01 200",
                 "end 1200 esc no flow " + zeros + " particles " + zeros + " screen " + zeros}));
  FeedSampleRun(writer, 1201, 2003);
  EXPECT_EQ(sink.text + writer.TextToCome(kSampleEnd), ended);
  writer.Ended(kSampleEnd);
  // Had either call for the text to come passed something to the sink or closed the open clock
  // line for good, the finished recording would differ here.
  EXPECT_EQ(sink.text, ended);
}

TEST(ReplayReader, TakesBackWhatTheWriterWrote) {
  Replay replay;
  ReplayError error;
  ASSERT_TRUE(ReadReplay(kSampleText, replay, error)) << error.line << ": " << error.message;
  // Compared by address: the reader points at the build's own edition object.
  EXPECT_EQ(replay.edition, &kEdition13);
  // One entry for each clock line; equal readings parted by a key or check stay apart, as in the
  // first two.
  EXPECT_EQ(replay.clock, (std::vector<ClockRun>{{3'600'000, 7},
                                                 {3'600'000, 694},
                                                 {3'600'001, 301},
                                                 {3'600'001, 399},
                                                 {3'600'002, 601},
                                                 {3'600'002, 3}}));
  EXPECT_EQ(replay.keys, (std::vector<RecordedKey>{{5, OrdinaryKey(kPlusCode)},
                                                   {5, ExtendedKey(kExtendedUp)},
                                                   {1000, OrdinaryKey(kTabCode)},
                                                   {2003, OrdinaryKey(kEscCode)}}));
  EXPECT_EQ(replay.checks,
            (std::vector<ReplayCheck>{{1000, 0x1a2b3c4d, 0xbeef}, {2000, 0x3456789a, 0xbeef}}));
  EXPECT_EQ(replay.end, (ReplayEnd{2003, true, DigestOf(0x10), DigestOf(0xa0), DigestOf(0xf0)}));
}

TEST(ReplayWriter, HandsTheSinkLargePiecesAndNothingForFramesThatAddNothing) {
  MemorySink sink;
  ReplayWriter writer(sink, kEdition14);
  // None of these readings can become a line until a different reading or another fact ends the
  // run, since its count is still growing.
  for (int i = 0; i < 1'000'000; ++i) writer.ClockRead(4'000'000);
  EXPECT_EQ(sink.pieces, 0) << "a run of equal readings is only counted";
  // About 2 MB of lines: every piece but the last fills most of the 64 KiB buffer.
  for (int64_t frame = 1; frame <= 100'000; ++frame) {
    // Each reading differs from the one before, so every frame costs a clock line and a key line,
    // about 27 bytes for most frames.
    writer.ClockRead(static_cast<uint32_t>(frame));
    writer.KeyEntered(frame, OrdinaryKey('a'));
  }
  writer.Ended({100'000, false, {}, {}, {}});
  EXPECT_GT(sink.text.size(), 2'000'000u);
  // Dividing by 60'000 leaves some 5'500 bytes of each 64 KiB buffer for a line that no longer
  // fits, and the 1 allows for a last, partly filled piece. The text is about 2.68 million bytes,
  // so the limit is 45 pieces.
  EXPECT_LE(sink.pieces, static_cast<int>(sink.text.size() / 60'000 + 1));
  EXPECT_EQ(sink.text.substr(0, 54), "cascadium-replay 1\nedition 1.4\nclock 40000.00 1000000\n");
  EXPECT_TRUE(writer.Ok());
}

TEST(ReplayWriter, StopsGivingToASinkThatRefused) {
  MemorySink sink;
  sink.refuse = true;
  ReplayWriter writer(sink, kEdition14);
  // The opening lines are still in the buffer; flushing makes the one attempt that the sink
  // refuses.
  writer.Flush();
  EXPECT_FALSE(writer.Ok());
  writer.KeyEntered(1, OrdinaryKey('a'));
  writer.Ended({1, false, {}, {}, {}});
  // Still the one attempt from the flush: neither the key nor the end goes to the sink after a
  // refusal.
  EXPECT_EQ(sink.pieces, 1);
}

// Frame f's reading is the (f + 2)nd: start-up reads twice, every frame once.
TEST(RecordedClock, GivesEachFramesReadingAndTheTimeBetweenAcrossMidnight) {
  // Frame 0 has the second reading, 100. Frames 1 to 3 have 105, frames 4 and 5 have 8'639'990,
  // and frame 6 has 5.
  const RecordedClock clock({{100, 2}, {105, 3}, {8'639'990, 2}, {5, 1}});
  EXPECT_EQ(clock.AtFrame(0), 100u);
  EXPECT_EQ(clock.AtFrame(1), 105u);
  EXPECT_EQ(clock.AtFrame(3), 105u);
  EXPECT_EQ(clock.AtFrame(4), 8'639'990u);
  EXPECT_EQ(clock.AtFrame(6), 5u);
  EXPECT_EQ(clock.AtFrame(1000), 5u) << "past the recording, its last reading";
  EXPECT_EQ(clock.Between(0, 3), 5u);
  // A day is 8'640'000 hundredths: 10 are left before midnight and 5 come after it.
  EXPECT_EQ(clock.Between(4, 6), 15u);
  // With no readings at all there is no last one to repeat, and the answer is 0.
  EXPECT_EQ(RecordedClock({}).AtFrame(3), 0u);
}

struct KeyNameCase {
  KeyText key;
  const char* name;
};

TEST(ReplayKeyNames, EveryKeyHasOneSpellingThatReadsBack) {
  const KeyNameCase cases[] = {
      {OrdinaryKey(kPlusCode), "+"},
      {OrdinaryKey(kMinusCode), "-"},
      {OrdinaryKey('a'), "a"},
      {OrdinaryKey('~'), "~"},
      {OrdinaryKey(kSpaceCode), "space"},
      {OrdinaryKey(kTabCode), "tab"},
      {OrdinaryKey(kEscCode), "esc"},
      {OrdinaryKey(13), "enter"},
      {OrdinaryKey(8), "backspace"},
      {OrdinaryKey(0), "code 0"},
      {OrdinaryKey(127), "code 127"},
      {OrdinaryKey(255), "code 255"},
      {ExtendedKey(kExtendedUp), "up"},
      {ExtendedKey(kExtendedDown), "down"},
      {ExtendedKey(kExtendedF1), "f1"},
      {ExtendedKey(134), "f12"},
      {ExtendedKey(0), "extended 0"},
      {ExtendedKey(133), "extended 133"},
  };
  for (const KeyNameCase& c : cases) {
    char name[kMaxKeyNameLength];
    // The name is taken by the returned length, with no reliance on a terminating zero in the
    // buffer.
    EXPECT_EQ(std::string(name, WriteKeyName(c.key, name)), c.name);
    EXPECT_EQ(ReadKeyName(c.name), c.key) << c.name;
  }
  // All 512 keys, ordinary and extended, must come back as themselves, which also proves that no
  // two share a name: a shared one could read back as only one of them.
  for (int code = 0; code < 256; ++code) {
    for (KeyText key : {OrdinaryKey(uint8_t(code)), ExtendedKey(uint8_t(code))}) {
      char name[kMaxKeyNameLength];
      size_t length = WriteKeyName(key, name);
      ASSERT_LE(length, kMaxKeyNameLength);
      EXPECT_EQ(ReadKeyName(std::string_view(name, length)), key) << code;
    }
  }
  // Other spellings of the same keys, and names of no key.
  for (const char* name :
       {"code 43", "code 9", "code 013", "code 256", "code -1", "code  1", "extended 72",
        "extended 059", "Esc", "TAB", " ", "", "ab", "code", "extended", "code 1 ", "\x80"}) {
    // A key with a name of its own can't be given by number, so "code 9" is refused for tab.
    // Leading zeros, capitals, extra blanks and numbers that don't fit a byte are refused too,
    // which leaves each key one spelling.
    EXPECT_EQ(ReadKeyName(name), std::nullopt) << name;
  }
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
// Lines count from 1, and the message stands without the path and line that the stream puts before
// it.
struct RefusedCase {
  const char* name;
  std::string text;
  int64_t line;
  std::string message;
};

// Found by GoogleTest through the type's namespace; it prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplayRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReplayRefused, NamesTheLineAndWhatIsWrong) {
  const RefusedCase& c = GetParam();
  Replay replay;
  ReplayError error;
  ASSERT_FALSE(ReadReplay(c.text, replay, error));
  EXPECT_EQ(error.line, c.line);
  EXPECT_EQ(error.message, c.message);
  // Bytes from the file are quoted in escaped form, so even a text with control characters gives a
  // message of one line.
  EXPECT_EQ(error.message.find('\n'), std::string::npos);
  EXPECT_EQ(replay.edition, nullptr) << "nothing of a refused file is kept";
}

// Read as a stream from a file, each text is refused at the same line for the same reason.
TEST_P(ReplayRefused, IsRefusedTheSameWayWhenReadAsAStream) {
  const RefusedCase& c = GetParam();
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& ch : name) {
    // A parameterized test's name has a slash before the case's name, which in a path would mean a
    // directory that doesn't exist.
    if (ch == '/') ch = '-';
  }
  const std::string path = ::testing::TempDir() + "cascadium-refused-" + name + ".replay";
  // The temporary stream closes at the end of the statement, so the text is in the file before it
  // is opened for reading. Binary mode keeps line ends and the carriage return case byte for byte.
  std::ofstream(path, std::ios::binary) << c.text;
  // The callback returns 0 and the result must say 0 as well: it is the text that ends the
  // opening, not a stop asked for from outside.
  ReplayStream::Opening opening = ReplayStream::Open(path, [] { return 0; });
  std::remove(path.c_str());
  EXPECT_EQ(opening.stream, nullptr);
  EXPECT_EQ(opening.stoppedBy, 0);
  EXPECT_EQ(opening.error, path + ":" + std::to_string(c.line) + ": " + c.message);
}

const std::string kHead = Lines({"cascadium-replay 1", "edition 1.4", "clock 36000.00 3"});
const std::string kEnd1 =
    "end 1 esc no flow " + kDigest10 + " particles " + kDigestA0 + " screen " + kDigestF0;
const std::string kWithoutEnd = kSampleText.substr(0, kSampleText.size() - kEndLine.size() - 1);

// The line is where the contradiction shows, not where it began: a key out of order is reported at
// the second key. Some cases fail only because of the head: 2^63 - 1 readings would be allowed
// alone, but the head's 3 take the sum over the limit, and a second 36000.00 line directly below
// the head's is a split run. Checks are due every 1000 frames, so one for 2000 can't come first.
// Quoted text is cut after 60 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", 1, "empty, not a replay file"},
        RefusedCase{"NotAReplay", Lines({"P6 320 200"}), 1,
                    "not a replay file (it would begin 'cascadium-replay 1'), found 'P6 320 200'"},
        RefusedCase{"OtherVersion", Lines({"cascadium-replay 2", "edition 1.4"}), 1,
                    "replay version 2, but this build reads version 1 only"},
        RefusedCase{"VersionWithLeadingZero", Lines({"cascadium-replay 01"}), 1,
                    "replay version 01, but this build reads version 1 only"},
        RefusedCase{"UnknownEdition", Lines({"cascadium-replay 1", "edition 1.5"}), 2,
                    "unknown edition '1.5' (this build has 1.4, 1.3, 1.2 and early)"},
        RefusedCase{"NoEditionLine", Lines({"cascadium-replay 1", "clock 1.00 1"}), 2,
                    "expected the edition line ('edition 1.4' and the like), found "
                    "'clock 1.00 1'"},
        RefusedCase{"TruncatedAtALineEnd", kWithoutEnd, 14,
                    "truncated: the file ends after this line, without its end line"},
        RefusedCase{"TruncatedInsideALine", kSampleText.substr(0, kSampleText.size() - 9), 15,
                    "truncated: the file ends inside this line"},
        RefusedCase{"TruncatedAfterTheVersion", Lines({"cascadium-replay 1"}), 1,
                    "truncated: the file ends after this line, without its end line"},
        RefusedCase{"Garbage", kHead + Lines({"\x01garbage\tline"}), 4,
                    "expected a clock, key, check or end line, found '\\x01garbage\\tline'"},
        RefusedCase{
            "LongGarbageIsCutShort", kHead + std::string(100, 'x') + "\n", 4,
            "expected a clock, key, check or end line, found '" + std::string(60, 'x') + "...'"},
        RefusedCase{"CarriageReturn", kHead + Lines({"key 1 +\r"}), 4, "unknown key '+\\x0d'"},
        RefusedCase{"ClockWithOneDecimal", kHead + Lines({"clock 36000.5 2"}), 4,
                    "malformed clock line 'clock 36000.5 2' (expected clock SECONDS COUNT: "
                    "seconds since midnight below 86400 with two decimals, a count of 1 or more)"},
        RefusedCase{"ClockAtMidnight", kHead + Lines({"clock 86400.00 2"}), 4,
                    "malformed clock line 'clock 86400.00 2' (expected clock SECONDS COUNT: "
                    "seconds since midnight below 86400 with two decimals, a count of 1 or more)"},
        RefusedCase{"ClockCountZero", kHead + Lines({"clock 1.00 0"}), 4,
                    "malformed clock line 'clock 1.00 0' (expected clock SECONDS COUNT: "
                    "seconds since midnight below 86400 with two decimals, a count of 1 or more)"},
        RefusedCase{"ClockTwoBlanks", kHead + Lines({"clock  1.00 1"}), 4,
                    "malformed clock line 'clock  1.00 1' (expected clock SECONDS COUNT: "
                    "seconds since midnight below 86400 with two decimals, a count of 1 or more)"},
        RefusedCase{"ClockRunSplit", kHead + Lines({"clock 36000.00 2"}), 4,
                    "clock line with the reading of the line above (equal readings in a row are "
                    "one line)"},
        RefusedCase{"TooManyReadings", kHead + Lines({"clock 1.00 9223372036854775807"}), 4,
                    "more clock readings than a run can have (2^63 - 1)"},
        RefusedCase{"KeyFrameZero", kHead + Lines({"key 0 +"}), 4,
                    "malformed key line 'key 0 +' (expected key FRAME NAME, frame 1 or more)"},
        RefusedCase{"UnknownKey", kHead + Lines({"key 3 plus"}), 4, "unknown key 'plus'"},
        RefusedCase{"KeysOutOfOrder", kHead + Lines({"key 3 +", "key 2 -"}), 5,
                    "key for frame 2 after one for frame 3 (keys go in the order they entered "
                    "the queue)"},
        RefusedCase{"KeyBeforeItsCheck",
                    kHead + Lines({"check 1000 flow 00000000 particles 00000000", "key 1000 +"}), 5,
                    "key for frame 1000 after the check of frame 1000"},
        RefusedCase{"CheckSkipped", kHead + Lines({"check 2000 flow 00000000 particles 00000000"}),
                    4, "check for frame 2000 where the check of frame 1000 is due"},
        RefusedCase{"CheckAfterALaterKey",
                    kHead + Lines({"key 1001 +", "check 1000 flow 00000000 particles 00000000"}), 5,
                    "check of frame 1000 after a key for frame 1001"},
        RefusedCase{"CheckInCapitals",
                    kHead + Lines({"check 1000 flow 0000000A particles 00000000"}), 4,
                    "malformed check line 'check 1000 flow 0000000A particles 00000000' (expected "
                    "check FRAME flow CRC particles CRC, each CRC eight hexadecimal digits)"},
        RefusedCase{"EndWithoutItsCheck",
                    kHead + Lines({"end 1000 esc no flow " + kDigest10 + " particles " + kDigestA0 +
                                   " screen " + kDigestF0}),
                    4, "end at frame 1000 without the check of frame 1000"},
        RefusedCase{"EndBeforeAKey", kHead + Lines({"key 2 +", kEnd1}), 5,
                    "end at frame 1 before a key for frame 2"},
        RefusedCase{
            "EndShortDigest", kHead + Lines({kEnd1.substr(0, kEnd1.size() - 1)}), 4,
            "malformed end line 'end 1 esc no flow 101112131415161718191a1b1c1d1e1f2021"
            "222324...' (expected end FRAMES esc yes|no flow SHA256 particles SHA256 screen "
            "SHA256, frames 1 or more)"},
        RefusedCase{"LineAfterTheEnd", kHead + Lines({kEnd1, "key 2 +"}), 5,
                    "nothing may follow the end line"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
