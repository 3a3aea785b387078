// SPDX-License-Identifier: MIT
// Two names for one file, however they lead there: every output of a run, and the replay it
// reads, resolve to the folder's device and inode plus the name before the run starts, and two
// that meet are refused with one line and status 2, leaving every file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/output/output_file.h"
#include "kit/output/output_identity.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders. A parameterised test's name contains a slash, so the path can be two levels deep,
    // which create_directories allows for.
    dir_ = fs::temp_directory_path() /
           ("cascadium-meet-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left under the same name by an earlier run would make the creation of links fail,
    // since they do not replace what exists.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "d");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A second name for DIR/n1.png, made by `make` (which may create links), and whether
// n1.png exists before the run.
struct SecondName {
  const char* name;
  // Called once per test and after n1.png has been written where the case wants it, because a hard
  // link cannot be made to a missing file.
  std::function<std::string(const fs::path& dir)> make;
  bool firstExists;
};
void PrintTo(const SecondName& c, std::ostream* os) {
  *os << c.name;
}

// Each case returns a path that leads to DIR/n1.png. The cases with false have no file to look up,
// so there the folder and the last name alone must settle it.
const SecondName kSecondNames[] = {
    {"SameSpelling", [](const fs::path& d) { return (d / "n1.png").string(); }, false},
    {"RelativeFromTheWorkingFolder",
     [](const fs::path& d) { return fs::relative(d / "n1.png").string(); }, false},
    {"DotInTheMiddle", [](const fs::path& d) { return d.string() + "/./n1.png"; }, false},
    {"DoubledSlash", [](const fs::path& d) { return d.string() + "//n1.png"; }, false},
    {"UpFromASubfolder", [](const fs::path& d) { return d.string() + "/d/../n1.png"; }, false},
    {"SymlinkToAFileNotYetThere",
     [](const fs::path& d) {
       // A relative target is read from the folder the link is in, not from the working folder, so
       // this one means DIR/n1.png. The link dangles, which create_symlink permits.
       fs::create_symlink("n1.png", d / "lnk");
       return (d / "lnk").string();
     },
     false},
    {"AbsoluteSymlinkToAFileNotYetThere",
     [](const fs::path& d) {
       // The link is in DIR/d while its target is in DIR, so taking the link's own folder for the
       // file's would miss the meeting.
       fs::create_symlink(d / "n1.png", d / "d" / "lnk");
       return (d / "d" / "lnk").string();
     },
     false},
    {"ChainOfSymlinks",
     [](const fs::path& d) {
       // Each target is read from its own link's folder: DIR/two leads to DIR/d/one, and that to
       // DIR/d/../n1.png, which is DIR/n1.png. Reading the second target from DIR would end
       // outside the test's folder.
       fs::create_symlink("../n1.png", d / "d" / "one");
       fs::create_symlink("d/one", d / "two");
       return (d / "two").string();
     },
     false},
    {"ThroughASymlinkedFolder",
     [](const fs::path& d) {
       // The link is a folder on the way and not the last name: DIR/d/alias is DIR itself, so the
       // two paths differ in text but have the same folder by device and inode.
       fs::create_directory_symlink(d, d / "d" / "alias");
       return (d / "d" / "alias" / "n1.png").string();
     },
     false},
    {"HardLink",
     [](const fs::path& d) {
       // Here both the folder and the last name differ, and there is no link to follow. Just the
       // file itself, which both names share, can show that they meet, so it has to exist
       // beforehand.
       fs::create_hard_link(d / "n1.png", d / "d" / "hard");
       return (d / "d" / "hard").string();
     },
     true},
    {"SymlinkToAnExistingFile",
     [](const fs::path& d) {
       fs::create_symlink("../n1.png", d / "d" / "lnk");
       return (d / "d" / "lnk").string();
     },
     true},
};

class OutputsMeeting : public Folder, public ::testing::WithParamInterface<SecondName> {};

TEST_P(OutputsMeeting, TheKitSaysTheyMeet) {
  if (GetParam().firstExists) std::ofstream(At("n1.png")) << "old";
  const std::string second = GetParam().make(dir_);
  EXPECT_TRUE(NameTheSameFile(At("n1.png"), second)) << second;
  // FilesMeeting takes pairs of option and path and returns the message for two that meet, or an
  // empty string when none do, as OutputsApart checks.
  EXPECT_NE(FilesMeeting({{"--png", At("n1.png")}, {"--dump-screen", second}}), "");
}

TEST_P(OutputsMeeting, TwoOutputsAreRefusedBeforeTheRun) {
  if (GetParam().firstExists) std::ofstream(At("n1.png")) << "old";
  const std::string second = GetParam().make(dir_);
  ToolResult result =
      RunTool({"--clock", "1", "--frames", "3", "--png", At("n1.png"), "--dump-screen", second},
              At("stderr"));
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_NE(result.errors.find("--png and --dump-screen name the same file"), std::string::npos)
      << result.errors;
  // The first line feed is also the last character, so the message is exactly one line. With no
  // output at all both sides would be npos and agree, so it is the search above that proves
  // something was written.
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  if (GetParam().firstExists) {
    EXPECT_EQ(Contents(At("n1.png")), "old");
  } else {
    // The refusal has to come before any output is created, so a name that was free is still free.
    EXPECT_FALSE(fs::exists(At("n1.png")));
  }
}

TEST_P(OutputsMeeting, AnOutputOverTheReplayIsRefusedAndTheReplayStays) {
  // The replay need not be sound: the names are judged before it is read.
  std::ofstream(At("n1.png")) << "cascadium-replay 1\n";
  // The replay is written in every case, whatever firstExists says, so the links that dangle in
  // the other tests lead to an existing file here.
  const std::string second = GetParam().make(dir_);
  // One second name serves all three runs, since a refused run leaves the links and the replay as
  // they were. The contents are compared after each run, so a failure names the option that did
  // the damage.
  for (const char* output : {"--png", "--record", "--dump-buffer"}) {
    ToolResult result = RunTool({"--replay", At("n1.png"), output, second}, At("stderr"));
    EXPECT_EQ(result.status, 2) << output << ": " << result.errors;
    EXPECT_NE(result.errors.find(std::string(output) + " and --replay name the same file"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(Contents(At("n1.png")), "cascadium-replay 1\n") << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, OutputsMeeting, ::testing::ValuesIn(kSecondNames),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef CASCADIUM_PROGRAM_PATH
// The window's recording may not take a name its screenshots take in their folder: whichever
// is put in place last would replace the other.
struct ScreenshotName {
  const char* name;
  std::function<std::string(const fs::path& dir)> record;  // the folder is dir
};
void PrintTo(const ScreenshotName& c, std::ostream* os) {
  *os << c.name;
}

class RecordingAmongScreenshots : public Folder,
                                  public ::testing::WithParamInterface<ScreenshotName> {};

TEST_P(RecordingAmongScreenshots, IsRefusedBeforeTheWindowOpens) {
  const std::string record = GetParam().record(dir_);
  // The program is expected to refuse and exit by itself. The time limit bounds the wait in case
  // it opens its window instead.
  ToolResult result = WaitForTool(StartTool(CASCADIUM_PROGRAM_PATH,
                                            {"--record", record, "--screenshot-dir", dir_.string()},
                                            At("stderr"), {.timeLimit = std::chrono::seconds(20)}));
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_NE(result.errors.find("under a name its screenshots take"), std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  // The iterator does not descend into subfolders, so the link that one case makes inside d is not
  // counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "only d and stderr";
}

// The names cover a padded number, one that has outgrown four digits, and paths that reach such a
// name indirectly, so comparing the text of the path is not enough.
INSTANTIATE_TEST_SUITE_P(
    Ways, RecordingAmongScreenshots,
    ::testing::Values(
        ScreenshotName{"TheFirstNumber",
                       [](const fs::path& d) { return (d / "cascadium-1.4-0001.png").string(); }},
        ScreenshotName{"AFiveDigitNumber",
                       [](const fs::path& d) { return (d / "cascadium-1.4-12345.png").string(); }},
        ScreenshotName{
            "UpFromASubfolder",
            [](const fs::path& d) { return d.string() + "/d/../cascadium-1.4-0007.png"; }},
        ScreenshotName{
            "RelativeFromTheWorkingFolder",
            [](const fs::path& d) { return fs::relative(d / "cascadium-1.4-0002.png").string(); }},
        ScreenshotName{"SymlinkToSuchAName",
                       [](const fs::path& d) {
                         // The link's own name, rec, is harmless; its target is the name that
                         // clashes. The target does not exist, so it must be found by reading the
                         // link.
                         fs::create_symlink("../cascadium-1.4-0003.png", d / "d" / "rec");
                         return (d / "d" / "rec").string();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// Names that look alike but are files of their own.
struct DistinctName {
  const char* name;
  std::function<std::string(const fs::path& dir)> make;
};
void PrintTo(const DistinctName& c, std::ostream* os) {
  *os << c.name;
}

class OutputsApart : public Folder, public ::testing::WithParamInterface<DistinctName> {};

TEST_P(OutputsApart, AreFilesOfTheirOwn) {
  // n1.png exists in every case here, which the copy needs as its source.
  std::ofstream(At("n1.png")) << "old";
  const std::string second = GetParam().make(dir_);
  EXPECT_FALSE(NameTheSameFile(At("n1.png"), second)) << second;
  EXPECT_EQ(FilesMeeting({{"--png", At("n1.png")}, {"--dump-screen", second}}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OutputsApart,
    ::testing::Values(DistinctName{"SameNameInASubfolder",
                                   [](const fs::path& d) { return (d / "d" / "n1.png").string(); }},
                      DistinctName{"CopyUnderAnotherName",
                                   [](const fs::path& d) {
                                     // Equal bytes do not make one file: the copy has an inode of
                                     // its own, unlike the hard link above.
                                     fs::copy_file(d / "n1.png", d / "copy");
                                     return (d / "copy").string();
                                   }},
                      DistinctName{"SymlinkToAnotherFile",
                                   [](const fs::path& d) {
                                     // The link shares its folder with n1.png but leads to n2.png,
                                     // which does not exist, so the answer must come from the
                                     // target's name.
                                     fs::create_symlink("n2.png", d / "lnk");
                                     return (d / "lnk").string();
                                   }},
                      DistinctName{"NameWithATrailingDot",
                                   [](const fs::path& d) { return (d / "n1.png.").string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A property: a name spelt at random through any of the ways above meets itself and no other.
TEST_F(Folder, RandomSpellingsOfOneNameMeetAndOfTwoNamesDoNot) {
  fs::create_directories(dir_ / "d" / "e");
  // A link from DIR/d/back to DIR gives the spellings a way back that cannot be worked out from
  // the text of the path.
  fs::create_directory_symlink(dir_, dir_ / "d" / "back");
  // The fixed seed gives the same sequence of spellings in each run, so a failure can be repeated.
  std::mt19937 random(19);
  const auto spell = [&](const std::string& name) {
    std::string path = dir_.string();
    // Zero to three detours. Each starts and ends at DIR, so they can follow one another in any
    // order: /d/back and then /d/.. gives DIR/d/back/d/.., which is still DIR. A new kind of
    // detour has to keep to this.
    for (int step = 0, steps = static_cast<int>(random() % 4); step < steps; ++step) {
      switch (random() % 4) {
        case 0:
          path += "/.";
          break;
        case 1:
          path += "/d/..";
          break;
        case 2:
          path += "/d/e/../..";
          break;
        default:
          path += "/d/back";
          break;
      }
    }
    return path + (random() % 2 ? "/" : "//") + name;
  };
  for (int i = 0; i < 200; ++i) {
    const std::string name = random() % 2 ? "a" : "b";
    // The other name adds an x to the first, as in a and ax, so comparing just a prefix would be
    // caught. None of these files is ever created.
    const std::string first = spell(name), second = spell(name), other = spell(name + "x");
    EXPECT_TRUE(NameTheSameFile(first, second)) << first << " " << second;
    EXPECT_FALSE(NameTheSameFile(first, other)) << first << " " << other;
  }
}

// A file replaced keeps its permissions, as an editor's save does.
class ReplacedFileMode : public Folder, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ReplacedFileMode, IsKept) {
  std::ofstream(At("out")) << "old";
  // Set with chmod, because the mode a new file gets is cut down by the umask, and the cases need
  // exact bits.
  ASSERT_EQ(chmod(At("out").c_str(), GetParam()), 0);
  OutputFile file;
  std::string error;
  // For mode 0444 this must succeed although the old file is read-only: the new bytes go to
  // another file that takes its place, and the old one is not opened for writing.
  ASSERT_TRUE(file.Open(At("out"), error)) << error;
  ASSERT_TRUE(file.Write("new", 3, error)) << error;
  ASSERT_TRUE(file.Commit(error)) << error;
  struct stat made {};
  ASSERT_EQ(stat(At("out").c_str(), &made), 0);
  // The left side keeps the set-user-ID, set-group-ID and sticky bits, the right side drops them.
  // So 04755 must come out as 0755: the permissions carry over, the special bits do not.
  EXPECT_EQ(made.st_mode & 07777, GetParam() & 0777);
  EXPECT_EQ(Contents(At("out")), "new");
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFileMode,
                         ::testing::Values(0444, 0600, 0640, 0755, 0604, 04755),
                         [](const auto& info) {
                           char name[16];
                           // Four octal digits give names such as Mode0444 and Mode4755, distinct
                           // for each case and made of characters GoogleTest accepts. With the
                           // final NUL that is 9 of the 16 bytes.
                           std::snprintf(name, sizeof name, "Mode%04o", info.param);
                           return std::string(name);
                         });

}  // namespace
}  // namespace cascadium
