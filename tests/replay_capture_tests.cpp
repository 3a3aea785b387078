// SPDX-License-Identifier: MIT
// Replay files through the capture tool: a scripted run recorded with --record replays to the
// same bytes with --replay, and a tampered file is caught where it first goes astray, or, if it
// is no replay file at all, refused naming its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/spawn.h"
#include "kit/digest/sha256.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is, which the comparisons of dumps and GIFs need; a file that
// cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the tool is started on it.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Gives the digest as hexadecimal text, the form in which the end line of a replay holds it.
std::string Sha256OfFile(const fs::path& path) {
  const std::string bytes = ReadText(path);
  return DigestHex(Sha256Of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// The field after `name` on the line that begins with `start`.
std::string FieldAfter(const std::string& text, const std::string& start, const std::string& name) {
  // The line break in front ties the match to the start of a line; the first line of the text can
  // therefore never be found, and of several matches the first counts.
  size_t line = text.find("\n" + start);
  if (line == std::string::npos) return {};
  size_t end = text.find('\n', line + 1);
  // The added space ends the last field like the others. In "end 3200 esc yes", looking for "esc"
  // finds " esc ", steps over its five characters and reads "yes" up to the next space.
  std::string whole = text.substr(line + 1, end - line - 1) + " ";
  size_t at = whole.find(" " + name + " ");
  if (at == std::string::npos) return {};
  at += name.size() + 2;
  return whole.substr(at, whole.find(' ', at) - at);
}

// A scripted run of three checks and an end by Esc, its keys spread over the first two
// thousand frames; the overlay is on and the deposit smooth from early on.
const std::vector<std::string> kScript = {
    "--clock", "36000",  "--frames",
    "4000",    "--keys", "5:+,5:+,40:tab,60:space,90:-,1500:+,1900:up,2500:-,3200:esc"};

// Holds one recording that the tests of a suite only read, since making it takes a whole run of
// the tool. The derived fixtures inherit the static set-up, so each suite makes a recording of its
// own. Tests of one suite share the directory and must use file names that do not clash, or remove
// what they find.
class Replays : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDir>("replay-test");
    // This must be set before the first use of Path, which builds its names on it.
    dir_ = scratch_->path;
    std::vector<std::string> args = kScript;
    for (const char* dump : {"buffer", "particles", "screen", "text"}) {
      // The dumps show the state at the end of the recorded run; the replay's dumps and the
      // digests of the end line are held against them.
      args.insert(args.end(),
                  {std::string("--dump-") + dump, Path(std::string("recorded.") + dump)});
    }
    args.insert(args.end(), {"--record", Path("recorded.replay")});
    ToolResult result = RunTool(args, dir_ / "stderr");
    ASSERT_EQ(result.status, 0) << result.errors;
    recorded_ = ReadText(dir_ / "recorded.replay");
    // A second, short recording of another edition, for the option case that needs a replay
    // without a machine-code kernel.
    ToolResult early = RunTool({"--clock", "36000", "--frames", "5", "--edition", "early",
                                "--record", Path("early.replay")},
                               dir_ / "stderr");
    ASSERT_EQ(early.status, 0) << early.errors;
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // The name as a string for the tool's command line; valid only between the suite's set-up and
  // tear-down.
  static std::string Path(const std::string& name) { return (dir_ / name).string(); }
  static ToolResult Run(const std::vector<std::string>& args) {
    return RunTool(args, dir_ / "stderr");
  }

  static std::unique_ptr<ScratchDir> scratch_;  // one for the suite, made with its recording
  static fs::path dir_;
  static std::string recorded_;
};

std::unique_ptr<ScratchDir> Replays::scratch_;
fs::path Replays::dir_;
std::string Replays::recorded_;

TEST_F(Replays, ARecordedRunReplaysToTheSameBytesAndRecordsTheSameFileAgain) {
  // The two header lines are 19 and 12 characters with their line ends, 31 together.
  ASSERT_EQ(recorded_.substr(0, 31), "cascadium-replay 1\nedition 1.4\n");
  EXPECT_EQ(FieldAfter(recorded_, "end ", "esc"), "yes");
  // Esc at frame 3200 ends the run before the 4000 frames asked for, and the end line gives the
  // frame reached, not the one asked for.
  EXPECT_NE(recorded_.find("\nend 3200 esc yes "), std::string::npos);
  // The end line holds the sha256 of the dumps of the same state.
  EXPECT_EQ(FieldAfter(recorded_, "end ", "flow"), Sha256OfFile(dir_ / "recorded.buffer"));
  EXPECT_EQ(FieldAfter(recorded_, "end ", "particles"), Sha256OfFile(dir_ / "recorded.particles"));
  EXPECT_EQ(FieldAfter(recorded_, "end ", "screen"), Sha256OfFile(dir_ / "recorded.screen"));

  // Recording while replaying closes the circle: clock readings, keys, checks and end line must
  // all come out again as they went in.
  std::vector<std::string> args = {"--replay", Path("recorded.replay"), "--record",
                                   Path("again.replay")};
  for (const char* dump : {"buffer", "particles", "screen", "text"}) {
    args.insert(args.end(), {std::string("--dump-") + dump, Path(std::string("replayed.") + dump)});
  }
  ToolResult result = Run(args);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  for (const char* dump : {"buffer", "particles", "screen", "text"}) {
    EXPECT_EQ(ReadText(dir_ / (std::string("replayed.") + dump)),
              ReadText(dir_ / (std::string("recorded.") + dump)))
        << dump;
  }
  EXPECT_EQ(ReadText(dir_ / "again.replay"), recorded_);
}

TEST_F(Replays, ARunStoppedByItsFrameCountReplaysWithTheExitScreenItsHostWouldShow) {
  // No Esc is scripted, so the run goes on to its 1200 frames and the end line must say "esc no".
  ToolResult recorded = Run({"--clock", "0", "--frames", "1200", "--edition", "1.2", "--keys",
                             "3:tab", "--record", Path("stopped.replay")});
  ASSERT_EQ(recorded.status, 0) << recorded.errors;
  const std::string text = ReadText(dir_ / "stopped.replay");
  EXPECT_NE(text.find("\nedition 1.2\n"), std::string::npos);
  EXPECT_NE(text.find("\nend 1200 esc no "), std::string::npos);
  // Neither the edition nor the frame count is given again, as both come from the file.
  ToolResult replayed =
      Run({"--replay", Path("stopped.replay"), "--dump-text", Path("stopped.text")});
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(fs::file_size(dir_ / "stopped.text"), 4000u);
}

// A replay's GIF shows each picture as long as the recorded clock says, which for a scripted
// run is its virtual time: the same file as the scripted run's own.
TEST_F(Replays, AReplaysGifRunsAtTheRecordedPace) {
  // 600 frames of 0.03 seconds make 18 seconds, and the start is 10 seconds before midnight, so
  // the pace is also tested across the turn of the day.
  const std::vector<std::string> script = {"--clock",      "86390", "--frames", "600",
                                           "--frame-time", "0.03",  "--keys",   "2:tab,100:+",
                                           "--gif-every",  "20"};
  std::vector<std::string> recordArgs = script;
  recordArgs.insert(recordArgs.end(),
                    {"--gif", Path("scripted.gif"), "--record", Path("paced.replay")});
  ToolResult recorded = Run(recordArgs);
  ASSERT_EQ(recorded.status, 0) << recorded.errors;
  // The replay file does not hold how often a picture is taken, so --gif-every has to be repeated
  // with the same value.
  ToolResult replayed =
      Run({"--replay", Path("paced.replay"), "--gif", Path("replayed.gif"), "--gif-every", "20"});
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  // Two empty files would be equal too, so the comparison below counts only if there is something
  // in them.
  EXPECT_GT(fs::file_size(dir_ / "scripted.gif"), 0u);
  // Compared inside EXPECT_TRUE so that a difference does not print two binary files into the log.
  EXPECT_TRUE(ReadText(dir_ / "replayed.gif") == ReadText(dir_ / "scripted.gif"))
      << "the GIFs differ";
}

// A change to a recorded file, and what the replay says of it.
struct Tampering {
  const char* name;
  // Gets the untouched recording and returns the text to replay, which must differ from it.
  std::function<std::string(const std::string&)> change;
  // In the cases below 1 means a well-formed replay whose run diverges, and 2 a file refused while
  // it is read.
  int status;
  // The whole of standard error, as a pattern: FILE stands for the file's name, and the
  // fields of the untouched recording are put in by name (FLOW2000 is the flow CRC of the
  // check of frame 2000, PARTICLES1000 the particle CRC of the check of frame 1000, SCREEN the
  // screen sha256 of the end line); {crc} is any CRC and {number} any decimal number.
  std::string message;
};

void PrintTo(const Tampering& t, std::ostream* os) {
  *os << t.name;
}

// Changes the first occurrence only. If there is none, the note takes the place of the whole text,
// so a case whose pattern no longer fits the recording fails at the tool's answer instead of
// replaying an unchanged file.
std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return "(" + from + " not found)";
  return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string LineNumberOf(const std::string& text, size_t offset) {
  return std::to_string(std::count(text.begin(), text.begin() + offset, '\n') + 1);
}

// Whether `text` is `pattern`, where {crc} in the pattern stands for eight hexadecimal digits
// and {number} for one or more decimal digits.
bool Matches(std::string_view text, std::string_view pattern) {
  // Both views are eaten from the front in step, a placeholder at a time or else a character at a
  // time, with no going back. {number} takes all the digits it meets, so a pattern with a digit
  // right after it could never match.
  while (!pattern.empty()) {
    if (pattern.starts_with("{crc}")) {
      if (text.size() < 8 ||
          text.substr(0, 8).find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return false;
      }
      // Eight digits go from the text, but five characters from the pattern, the length of
      // "{crc}".
      text.remove_prefix(8);
      pattern.remove_prefix(5);
    } else if (pattern.starts_with("{number}")) {
      // This gives npos both for a text of digits only and for an empty one; the next line turns
      // the empty one away, and the first is then taken whole.
      size_t digits = text.find_first_not_of("0123456789");
      if (digits == 0 || text.empty()) return false;
      text.remove_prefix(digits == std::string_view::npos ? text.size() : digits);
      pattern.remove_prefix(8);
    } else {
      if (text.empty() || text[0] != pattern[0]) return false;
      text.remove_prefix(1);
      pattern.remove_prefix(1);
    }
  }
  // Text left over is a mismatch, so a second line on standard error fails the case.
  return text.empty();
}

// Replays is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TamperedReplay : public Replays, public ::testing::WithParamInterface<Tampering> {};

TEST_P(TamperedReplay, IsCaughtWhereItFirstGoesAstrayWithOneLineAndNoFile) {
  const Tampering& t = GetParam();
  const std::string tampered = t.change(recorded_);
  // A change that did nothing would replay without fault and test nothing.
  ASSERT_NE(tampered, recorded_);
  WriteText(dir_ / "tampered.replay", tampered);
  fs::remove(dir_ / "out.buffer");  // what a case before this one may have left
  ToolResult result =
      Run({"--replay", Path("tampered.replay"), "--dump-buffer", Path("out.buffer")});
  EXPECT_EQ(result.status, t.status);
  std::string pattern = t.message;
  // The values are known only once the suite has made its recording, so the cases carry names and
  // the pattern is completed here. No name in the list is part of another, so their order does not
  // matter.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"FILE", Path("tampered.replay")},
           {"FLOW2000", FieldAfter(recorded_, "check 2000 ", "flow")},
           {"SCREEN", FieldAfter(recorded_, "end ", "screen")},
           {"FLOW1000", FieldAfter(recorded_, "check 1000 ", "flow")},
           {"PARTICLES1000", FieldAfter(recorded_, "check 1000 ", "particles")}}) {
    for (size_t at = pattern.find(name); at != std::string::npos; at = pattern.find(name, at)) {
      pattern.replace(at, name.size(), value);
      // The search goes on behind the inserted value, so a path that itself contains "FILE" is not
      // replaced again without end.
      at += value.size();
    }
  }
  EXPECT_TRUE(Matches(result.errors, pattern)) << result.errors << "does not match\n" << pattern;
  // The dump was asked for, but a replay that diverges or is refused must not leave one behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.buffer"));
}

const std::string kDiverges = "cascadium-capture: replay diverges at frame ";

// Checks stand at every thousandth frame, so a fault shows at the next one after it: the key moved
// from 1500 to 1501 leaves the check of frame 1000 intact and is reported at 2000. Truncated cuts
// the text at three fifths, inside a line, whereas WithoutItsEndLine cuts after a line break; it
// searches from the last character but one, to pass over the break that ends the end line itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedReplay,
    ::testing::Values(
        Tampering{
            "KeyMovedOneFrame",
            [](const std::string& t) { return Replace(t, "\nkey 1500 +\n", "\nkey 1501 +\n"); }, 1,
            kDiverges + "2000: flow buffer CRC {crc}, recorded FLOW2000\n"},
        // The first two readings seed the random source: the particles start elsewhere.
        Tampering{"ClockReadingChanged",
                  [](const std::string& t) {
                    return Replace(t, "\nclock 36000.00 2\n", "\nclock 40000.00 2\n");
                  },
                  1, kDiverges + "1000: flow buffer CRC {crc}, recorded FLOW1000\n"},
        Tampering{"CheckLineChanged",
                  [](const std::string& t) {
                    const std::string flow = FieldAfter(t, "check 2000 ", "flow");
                    // The run is unchanged here, so the roles turn round: the true CRC is the one
                    // computed and the invented one is reported as recorded.
                    return Replace(t, "check 2000 flow " + flow, "check 2000 flow 0badc0de");
                  },
                  1, kDiverges + "2000: flow buffer CRC FLOW2000, recorded 0badc0de\n"},
        // The particles alone: the check's flow CRC still holds.
        Tampering{"CheckParticlesChanged",
                  [](const std::string& t) {
                    const std::string particles = FieldAfter(t, "check 1000 ", "particles");
                    // The line break after the CRC ties the match to the end of the check line,
                    // where this field stands.
                    return Replace(t, "particles " + particles + "\n", "particles 0badc0de\n");
                  },
                  1,
                  kDiverges + "1000: particle records CRC PARTICLES1000, recorded 0badc0de\n"},
        Tampering{
            "EndLineChanged",
            [](const std::string& t) {
              const std::string screen = FieldAfter(t, "end ", "screen");
              // 64 digits, the length of a SHA-256 in hexadecimal, keep the line well formed, so
              // that the comparison fails and not the reading.
              return Replace(t, " screen " + screen, " screen " + std::string(64, 'e'));
            },
            1, kDiverges + "3200: screen sha256 SCREEN, recorded " + std::string(64, 'e') + "\n"},
        Tampering{
            "EscOneFrameEarlier",
            [](const std::string& t) { return Replace(t, "\nkey 3200 esc\n", "\nkey 3199 esc\n"); },
            1, kDiverges + "3199: Esc read, where the recording runs to frame 3200\n"},
        Tampering{"KeysThatFindTheQueueFull",
                  [](const std::string& t) {
                    std::string storm;
                    // With the two + of frame 5 behind them the fourteen keys make sixteen on a
                    // single frame, more than the queue holds, so a + finds it full.
                    for (int i = 0; i < 14; ++i) storm += "key 5 a\n";
                    return Replace(t, "\nkey 5 +\n", "\n" + storm + "key 5 +\n");
                  },
                  1,
                  kDiverges + "5: the type-ahead queue is full, where key + entered it in the "
                              "recording\n"},
        Tampering{"ClockReadingsLeftOver",
                  [](const std::string& t) {
                    size_t end = t.rfind("\nkey 3200 esc\n");
                    // Searching backwards from the Esc line finds the last clock line before it.
                    // Its final field, the number of readings, is replaced with 9: a line "clock
                    // 36100.00 2" would become "clock 36100.00 9". The run ends at Esc without
                    // using them all.
                    size_t run = t.rfind("\nclock ", end);
                    std::string line = t.substr(run + 1, end - run - 1);
                    return t.substr(0, run + 1) + line.substr(0, line.rfind(' ')) + " 9" +
                           t.substr(end);
                  },
                  1, kDiverges + "3200: {number} clock readings recorded after the run's last\n"},
        Tampering{"Truncated", [](const std::string& t) { return t.substr(0, t.size() * 3 / 5); },
                  2,
                  "cascadium-capture: FILE:{number}: truncated: the file ends inside this line\n"},
        Tampering{"WithoutItsEndLine",
                  [](const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); },
                  2,
                  "cascadium-capture: FILE:{number}: truncated: the file ends after this line, "
                  "without its end line\n"},
        Tampering{"WrongVersion",
                  [](const std::string& t) {
                    return Replace(t, "cascadium-replay 1\n", "cascadium-replay 2\n");
                  },
                  2,
                  "cascadium-capture: FILE:1: replay version 2, but this build reads version 1 "
                  "only\n"},
        Tampering{
            "UnknownEdition",
            [](const std::string& t) { return Replace(t, "\nedition 1.4\n", "\nedition 1.5\n"); },
            2,
            "cascadium-capture: FILE:2: unknown edition '1.5' (this build has 1.4, 1.3, "
            "1.2 and early)\n"},
        Tampering{"GarbageLine",
                  [](const std::string& t) {
                    // The line goes in between two good ones, so the reader gets as far as this
                    // line and must quote it.
                    return Replace(t, "\nkey 40 tab\n", "\nkey 40 tab\nlorem ipsum\n");
                  },
                  2,
                  "cascadium-capture: FILE:{number}: expected a clock, key, check or end line, "
                  "found 'lorem ipsum'\n"}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.name); });

TEST_F(Replays, TheLineNumberIsTheLineAtFault) {
  // This is the line break before the check line; the line itself begins one character later,
  // which is why the offsets below add 1.
  const size_t at = recorded_.find("\ncheck 1000 ");
  // One whole line is exchanged for a malformed one, so the lines before it keep their numbers and
  // the untouched recording can tell which number to expect.
  WriteText(dir_ / "bad.replay", recorded_.substr(0, at + 1) + "check 1000 flow XYZ\n" +
                                     recorded_.substr(recorded_.find('\n', at + 1) + 1));
  ToolResult result = Run({"--replay", Path("bad.replay")});
  EXPECT_EQ(result.status, 2);
  // Only the part up to the complaint is compared, that is the file name and the line number; the
  // wording after it is left open.
  EXPECT_EQ(result.errors.substr(0, result.errors.find(": malformed")),
            "cascadium-capture: " + Path("bad.replay") + ":" + LineNumberOf(recorded_, at + 1));
}

struct ReplayOptions {
  const char* name;
  // FILE, EARLY and OUT stand for paths in the scratch directory, which does not exist yet when
  // the cases are listed.
  std::vector<std::string> args;
  // The message without the program's name in front and the line break behind, which the test
  // adds.
  std::string error;
};

void PrintTo(const ReplayOptions& c, std::ostream* os) {
  *os << c.name;
}

class ReplayRefusesOptions : public Replays, public ::testing::WithParamInterface<ReplayOptions> {};

TEST_P(ReplayRefusesOptions, WithOneLineAndStatusTwo) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // Only an argument that is exactly the word is exchanged, so an option or a path that merely
    // contains it stays as it is.
    if (a == "FILE") a = Path("recorded.replay");
    if (a == "EARLY") a = Path("early.replay");
    if (a == "OUT") a = Path("refused.out");
  }
  fs::remove(Path("refused.out"));  // what a case before this one may have left
  ToolResult result = Run(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "cascadium-capture: " + GetParam().error + "\n");
  // A refusal must come before the output file is made, which matters to the case that names OUT.
  EXPECT_FALSE(fs::exists(Path("refused.out")));
}

// The common end of the message for options that would contradict the file; each case puts the
// option's name in front.
const std::string kHoldsTheCase =
    " cannot be given with --replay: the replay file holds the clock, the keys, the edition and "
    "the frames (see cascadium-capture --help)";

// Keys puts its option before --replay, so the refusal must not depend on the order. Edition names
// the very edition of the recording and is refused all the same. MachineCodeKernelOfEarly can be
// refused only after the file has been read, since nothing on the command line tells the edition.
// UnwritableRecord has no --replay: it tests that a recording which cannot be opened gets the same
// status and a single line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayRefusesOptions,
    ::testing::Values(
        ReplayOptions{"Clock", {"--replay", "FILE", "--clock", "1"}, "--clock" + kHoldsTheCase},
        ReplayOptions{"Keys", {"--keys", "1:+", "--replay", "FILE"}, "--keys" + kHoldsTheCase},
        ReplayOptions{
            "Edition", {"--replay", "FILE", "--edition", "1.4"}, "--edition" + kHoldsTheCase},
        ReplayOptions{"FrameTime",
                      {"--replay", "FILE", "--frame-time", "0.02"},
                      "--frame-time" + kHoldsTheCase},
        ReplayOptions{"Frames", {"--replay", "FILE", "--frames", "10"}, "--frames" + kHoldsTheCase},
        ReplayOptions{
            "EmptyName",
            {"--replay", ""},
            "--replay needs a file name (got an empty one) (see cascadium-capture --help)"},
        ReplayOptions{
            "EmptyRecordName",
            {"--replay", "FILE", "--record", ""},
            "--record needs a file name (got an empty one) (see cascadium-capture --help)"},
        ReplayOptions{"Missing",
                      {"--replay", "/nonexistent-dir/run.replay"},
                      "cannot read /nonexistent-dir/run.replay: No such file or directory"},
        ReplayOptions{"Directory", {"--replay", "/"}, "cannot read /: Is a directory"},
        // The unnumbered edition blurs in ordinary code: there is no kernel image to interpret.
        ReplayOptions{"MachineCodeKernelOfEarly",
                      {"--replay", "EARLY", "--kernel", "machine-code", "--dump-buffer", "OUT"},
                      "--kernel machine-code: edition early has no machine-code kernel (its blur "
                      "is ordinary code) (see cascadium-capture --help)"},
        ReplayOptions{"UnwritableRecord",
                      {"--clock", "1", "--frames", "2", "--record", "/nonexistent-dir/run.replay"},
                      "cannot write /nonexistent-dir/run.replay: No such file or directory"}),
    [](const ::testing::TestParamInfo<ReplayOptions>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cascadium
