// SPDX-License-Identifier: MIT
// The capture tool's --save-state and --load-state: a run cut in two and continued from its
// saved state writes every dump as the uncut run does, and a state file that is damaged,
// foreign or missing is refused with one line, status 2 and no file written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "kit/state/run_state.h"
#include "tests/edition_names.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// Runs the capture tool as a child process and judges it by its exit status, its stderr text and
// the bytes of the files it leaves. The fixture gives a test its own directory, with state files
// at the top and the tool's other files in an out subdirectory, so an empty out proves that a
// refused run wrote nothing. SavedState makes the sound edition 1.4 file that the damage and
// option tables start from, while the split-run test makes its own for each edition. A file that
// cannot be opened reads here as no bytes, so callers check status or size as well.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before a tool is started on it. An existing file is replaced.
void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overlay and smooth deposit on at frame 1; on frame 120, the cut, ten keys arrive, so nine wait
// in the queue when the state is saved; after the cut the overlay goes off and on again.
constexpr const char* kKeysBeforeCut = "1:tab,1:space,118:+,119:-,119:+,120:+,120:-,120:+,120:+,"
                                       "120:x,120:+,120:+,120:-,120:+,120:up";
// Frames are numbered from the start of the first run, not from the load: 150 is the 30th frame
// after a cut at 120. That lets the same text serve the uncut run and the resumed one.
constexpr const char* kKeysAfterCut = "150:tab,151:tab,200:space,230:+";

// The dumps that do not depend on how the run ends. The text dump needs a run that ends with esc,
// so Dumps adds it only when asked.
const std::vector<std::string> kDumps = {"--dump-buffer", "--dump-screen", "--dump-palette",
                                         "--dump-particles"};

class CaptureState : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number keeps test processes running at the same time apart, and the suite and
    // test names keep the tests of one process apart.
    std::string name = "cascadium-capture-state-" + std::to_string(getpid()) + "-" +
                       test->test_suite_name() + "-" + test->name();
    // Names of parameterised tests contain slashes, which would turn the one directory name into a
    // nested path.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / name;
    // Process numbers are reused, so a directory left by an interrupted run could have this very
    // name; its old files would upset the checks for an empty out.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  // Files a test feeds to the tool live outside out, so that they do not count in OutputDirEmpty.
  // The captured stderr is kept beside them for the same reason.
  fs::path In(const std::string& name) const { return dir_ / name; }
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir_ / "stderr"); }
  bool OutputDirEmpty() const { return fs::is_empty(dir_ / "out"); }

  // Every dump of a run (text as well when it ends with esc, the PNG where pictures are built)
  // into files named with `prefix`; their bytes in a fixed order.
  std::vector<std::vector<uint8_t>> Dumps(std::vector<std::string> args, const std::string& prefix,
                                          bool withText) {
    // The order built here is also the order of the returned bytes, so two calls with the same
    // withText can be compared index by index.
    std::vector<std::string> flags = kDumps;
    if (withText) flags.push_back("--dump-text");
    if (CASCADIUM_PICTURES) flags.push_back("--png");
    if (CASCADIUM_PICTURES && withText) flags.push_back("--png-text");
    for (const std::string& flag : flags) {
      args.push_back(flag);
      // The flag without its dashes names the file: with the prefix whole., --dump-buffer writes
      // whole.dump-buffer, so two sets of dumps can share the directory.
      args.push_back(Out(prefix + flag.substr(2)).string());
    }
    const ToolResult result = Run(args);
    // A fatal gtest assertion needs a function returning void, so a failed run is only recorded
    // here; dumps it did not write then come back empty.
    EXPECT_EQ(result.status, 0) << result.errors;
    std::vector<std::vector<uint8_t>> bytes;
    for (const std::string& flag : flags) bytes.push_back(ReadAll(Out(prefix + flag.substr(2))));
    return bytes;
  }

  // The state of an edition 1.4 run of 120 frames with the keys before the cut.
  fs::path SavedState() {
    const fs::path state = In("saved.state");
    // No edition is named, so this relies on the tool's default being 1.4. Flipped and the size
    // check on the state file use kEdition14 and would no longer fit the file if that default
    // changed.
    const ToolResult result = Run({"--clock", "36000", "--frames", "120", "--keys", kKeysBeforeCut,
                                   "--save-state", state.string()});
    EXPECT_EQ(result.status, 0) << result.errors;
    return state;
  }

  fs::path dir_;
};

// An edition, and whether an esc at frame 250, after the load, ends the run.
using SplitCase = std::tuple<const EditionProfile*, bool>;

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SplitRun : public CaptureState, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitRun, SavedLoadedAndRunOnWritesEveryDumpAsTheUncutRun) {
  const EditionProfile& profile = *std::get<0>(GetParam());
  const std::string edition(profile.name);
  const bool esc = std::get<1>(GetParam());
  const std::string after = std::string(kKeysAfterCut) + (esc ? ",250:esc" : "");
  const std::string state = In("cut.state").string();
  // The uncut run has 300 frames, the sum of the 120 before the cut and the 180 after it. With esc
  // it ends at frame 250 in both forms.
  auto whole = Dumps({"--edition", edition, "--clock", "36000", "--frames", "300", "--keys",
                      std::string(kKeysBeforeCut) + "," + after},
                     "whole.", esc);
  const ToolResult cut = Run({"--edition", edition, "--clock", "36000", "--frames", "120", "--keys",
                              kKeysBeforeCut, "--save-state", state});
  ASSERT_EQ(cut.status, 0) << cut.errors;
  EXPECT_EQ(cut.errors, "") << "keys waiting in a saved queue are not lost";
  EXPECT_EQ(ReadAll(state).size(), RunStateSize(profile));
  // Neither edition nor clock is passed: both have to come out of the state file. The frame count
  // is that of the frames still to run, not the number of the last one.
  auto resumed = Dumps({"--load-state", state, "--frames", "180", "--keys", after}, "resumed.", esc);
  ASSERT_EQ(whole.size(), resumed.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    // Two missing dumps would compare equal, so the uncut run's dump must hold something first.
    EXPECT_FALSE(whole[i].empty());
    // Compared inside EXPECT_TRUE so that a difference is reported by its index; EXPECT_EQ would
    // print from the two byte vectors.
    EXPECT_TRUE(whole[i] == resumed[i]) << "dump " << i << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEdition, SplitRun,
    ::testing::Combine(::testing::ValuesIn(AllEditions().begin(), AllEditions().end()),
                       ::testing::Bool()),
    [](const auto& info) {
      std::string name(std::get<0>(info.param)->name);
      // gtest test names may not contain a dot: 1.4 has its second character replaced and becomes
      // Edition1_4, while early has no dot and stays as it is.
      name = name == "early" ? name : "Edition" + name.replace(1, 1, "_");
      return name + (std::get<1>(info.param) ? "_EscAfterTheLoad" : "");
    });

TEST_F(CaptureState, AStateSavedAfterNoFrameGoesOnAsARunFromStartUp) {
  const std::string state = In("start.state").string();
  // The clock and frame time are given only here and in the uncut run. The resumed run names
  // neither, so a state that failed to carry 100.5 or 0.013 would show up as different dumps.
  const ToolResult saved = Run({"--edition", "1.2", "--clock", "100.5", "--frame-time", "0.013",
                                "--frames", "0", "--save-state", state});
  ASSERT_EQ(saved.status, 0) << saved.errors;
  auto whole = Dumps({"--edition", "1.2", "--clock", "100.5", "--frame-time", "0.013", "--frames",
                      "200", "--keys", "5:tab,9:+"},
                     "whole.", false);
  // Naming the edition beside a load is accepted when it is the one in the state; the
  // OtherEditionNamed case below covers a different one.
  auto resumed = Dumps({"--load-state", state, "--edition", "1.2", "--frames", "200", "--keys",
                        "5:tab,9:+"},
                       "resumed.", false);
  EXPECT_TRUE(whole == resumed);
}

TEST_F(CaptureState, LoadedAndSavedAgainAfterNoFrameIsTheSameFile) {
  const fs::path state = SavedState();
  // No frame runs between the load and the save, so a value lost or altered by either step shows
  // up as a changed byte. Zero frames are allowed here because a state is saved.
  const ToolResult again = Run({"--load-state", state.string(), "--frames", "0", "--save-state",
                                Out("again.state").string()});
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(ReadAll(Out("again.state")), ReadAll(state));
}

// The edition comes from the state, so the kernel it cannot run is refused only once the state
// is read.
TEST_F(CaptureState, AMachineCodeKernelIsRefusedForALoadedEarlyState) {
  const fs::path state = In("early.state");
  ASSERT_EQ(Run({"--clock", "36000", "--edition", "early", "--frames", "5", "--save-state",
                 state.string()})
                .status,
            0);
  // The frame count, kernel name and dump option are acceptable in themselves; what is refused is
  // the kernel together with the edition read from the file.
  const ToolResult result = Run({"--load-state", state.string(), "--frames", "3", "--kernel",
                                 "machine-code", "--dump-buffer", Out("b").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("edition early has no machine-code kernel"), std::string::npos)
      << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
}

TEST_F(CaptureState, KeysStillWaitingFromTheLoadedStateAreNamedWhenNeverRead) {
  // Ten keys are typed at frame 120, and the demo reads one key a frame, so three more frames
  // cannot reach up, the last of them. Frames count on from the cut, which makes the last one 120
  // + 3 = 123. A key left unread is only a warning, so the status stays 0.
  const ToolResult result =
      Run({"--load-state", SavedState().string(), "--frames", "3", "--dump-buffer", Out("b")});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errors.find("warning: key 'up' from the loaded state never read: the run ended "
                               "after frame 123 with it still waiting"),
            std::string::npos)
      << result.errors;
}

struct BadStateCase {
  const char* name;
  // Makes the state file from a good one (its bytes); returns the path to pass.
  std::function<fs::path(const fs::path& dir, std::vector<uint8_t>)> make;
  std::vector<std::string> extra;  // options beside --load-state
  // A part of the expected error line, enough to tell this refusal from the others.
  const char* reason;
};

fs::path Written(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteAll(path, bytes);
  return path;
}

// Flips the lowest bit of the byte a third of the way into the named section, so exactly one bit
// differs from the sound file; in a section of 9 bytes that is byte 3. The offsets are those of
// edition 1.4 and fit only a file from SavedState. A name that matches no section leaves the bytes
// unchanged, and the case would then fail because the tool accepts the file.
std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, std::string_view section) {
  for (const RunStateSection& s : RunStateSections(kEdition14)) {
    if (s.name == section) bytes[s.offset + s.size / 3] ^= 0x01;
  }
  return bytes;
}

class BadStateFile : public CaptureState, public ::testing::WithParamInterface<BadStateCase> {};

TEST_P(BadStateFile, IsRefusedWithOneLineStatusTwoAndNoOutput) {
  const fs::path good = SavedState();
  const fs::path path = GetParam().make(dir_, ReadAll(good));
  // Both a dump and a new state are asked for, so a tool that opened its outputs before checking
  // the loaded state would leave a file in out and be caught.
  std::vector<std::string> args = {"--load-state", path.string(), "--frames", "10",
                                   "--dump-buffer", Out("b").string(), "--save-state",
                                   Out("s").string()};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  const ToolResult result = Run(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find(GetParam().reason), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find("cascadium-capture: "), 0u) << result.errors;
  // The first line break must also be the last character, which makes the message exactly one
  // line.
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
}

// The lambdas take the bytes by value and may change them freely. Truncated cuts 100 bytes: 97876
// - 100 = 97776. Changes to byte 0 (magic), byte 8 (version) and byte 12 (edition) must each be
// reported by their own message and not as a checksum mismatch. The last two cases write the bytes
// unchanged: there the option beside the load is at fault, as with a key for frame 120, which the
// saved run has already passed.
const BadStateCase kBadStateCases[] = {
    {"Truncated", [](const fs::path& d, auto b) { b.resize(b.size() - 100); return Written(d / "t", b); },
     {}, "truncated: 97776 of 97876 bytes"},
    {"FlippedInHeaderEdition", [](const fs::path& d, auto b) { b[12] ^= 1; return Written(d / "f", b); },
     {}, "no known edition"},
    {"FlippedInRun", [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "run")); }, {},
     "checksum mismatch: the run state is damaged"},
    {"FlippedInMeter", [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "meter")); },
     {}, "checksum mismatch"},
    {"FlippedInClock", [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "clock")); },
     {}, "checksum mismatch"},
    {"FlippedInRandom",
     [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "random")); }, {},
     "checksum mismatch"},
    {"FlippedInKeys", [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "keys")); },
     {}, "checksum mismatch"},
    {"FlippedInParticles",
     [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "particles")); }, {},
     "checksum mismatch"},
    {"FlippedInFlow", [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "flow")); },
     {}, "checksum mismatch"},
    {"FlippedInShimmer",
     [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "shimmer")); }, {},
     "checksum mismatch"},
    {"FlippedInDisplay",
     [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "display")); }, {},
     "checksum mismatch"},
    {"FlippedInChecksum",
     [](const fs::path& d, auto b) { return Written(d / "f", Flipped(b, "checksum")); }, {},
     "checksum mismatch"},
    {"WrongVersion", [](const fs::path& d, auto b) { b[8] = 7; return Written(d / "v", b); }, {},
     "run state format version 7; this build reads version 1"},
    {"WrongMagic", [](const fs::path& d, auto b) { b[0] = 'X'; return Written(d / "m", b); }, {},
     "not a Cascadium run state"},
    {"EmptyFile", [](const fs::path& d, auto) { return Written(d / "e", {}); }, {},
     "empty: no run state in it"},
    {"MissingFile", [](const fs::path& d, auto) { return d / "missing"; }, {},
     "No such file or directory"},
    {"ADirectory", [](const fs::path& d, auto) { return d / "out"; }, {}, "Is a directory"},
    {"OtherEditionNamed", [](const fs::path& d, auto b) { return Written(d / "o", b); },
     {"--edition", "1.3"}, "a run state of edition 1.4, not 1.3"},
    {"KeyForAFrameAlreadyRun", [](const fs::path& d, auto b) { return Written(d / "k", b); },
     {"--keys", "130:+,120:tab"}, "--keys: frame 120 is not after frame 120"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadStateFile, ::testing::ValuesIn(kBadStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedOptionsCase {
  const char* name;
  std::vector<std::string> args;  // "STATE" stands for a good state file
  const char* reason;
};

class RefusedStateOptions : public CaptureState,
                            public ::testing::WithParamInterface<RefusedOptionsCase> {};

TEST_P(RefusedStateOptions, WithOneLineStatusTwoAndNoOutput) {
  const fs::path state = SavedState();
  std::vector<std::string> args = GetParam().args;
  // Only an argument that is exactly STATE or OUT is replaced. The real paths are known only once
  // the fixture has made its directory, so the table cannot hold them.
  for (std::string& arg : args) {
    if (arg == "STATE") arg = state.string();
    if (arg == "OUT") arg = Out("o").string();
  }
  const ToolResult result = Run(args);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find(GetParam().reason), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
  // Some cases name the loaded file as an output too. Opening it for writing would empty it before
  // the refusal, and its size would show that.
  EXPECT_EQ(ReadAll(state).size(), RunStateSize(kEdition14)) << "the state file stays";
}

// The least frame count depends on the other options: 1 without --save-state, 0 with it, so the
// two frame-count cases expect different messages. Cases that pass STATE twice check that the tool
// compares its output names with the file it loads. In the last case esc comes at frame 4 of 9,
// and the message must name that frame.
const RefusedOptionsCase kRefusedOptionsCases[] = {
    {"ClockBesideLoad", {"--load-state", "STATE", "--clock", "10", "--frames", "5"},
     "--clock cannot be given with --load-state"},
    {"FrameTimeBesideLoad", {"--load-state", "STATE", "--frame-time", "0.1", "--frames", "5"},
     "--frame-time cannot be given with --load-state"},
    {"ReplayBesideLoad", {"--load-state", "STATE", "--replay", "STATE"},
     "--replay cannot be given with --load-state"},
    {"RecordBesideLoad", {"--load-state", "STATE", "--frames", "5", "--record", "OUT"},
     "--record cannot be given with --load-state"},
    {"NoFramesBesideLoad", {"--load-state", "STATE", "--dump-buffer", "OUT"},
     "--frames is required"},
    {"ZeroFramesWithoutSave", {"--load-state", "STATE", "--frames", "0", "--dump-buffer", "OUT"},
     "--frames must be 1 or more"},
    {"NegativeFramesWithSave", {"--clock", "1", "--frames", "-1", "--save-state", "OUT"},
     "--frames must be 0 or more"},
    {"EmptyLoadName", {"--load-state", "", "--frames", "5"}, "--load-state needs a file name"},
    {"EmptySaveName", {"--clock", "1", "--frames", "5", "--save-state", ""},
     "--save-state needs a file name"},
    {"SaveBesideReplay", {"--replay", "STATE", "--save-state", "OUT"},
     "--save-state cannot be given with --replay"},
    {"SaveOverTheLoadedFile", {"--load-state", "STATE", "--frames", "5", "--save-state", "STATE"},
     "--save-state would overwrite the --load-state file"},
    {"DumpOverTheLoadedFile", {"--load-state", "STATE", "--frames", "5", "--dump-screen", "STATE"},
     "--dump-screen would overwrite the --load-state file"},
    {"SaveARunEndedByEsc",
     {"--clock", "1", "--frames", "9", "--keys", "4:esc", "--save-state", "OUT"},
     "--save-state needs a run that does not end with esc: the run read esc in frame 4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStateOptions, ::testing::ValuesIn(kRefusedOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
