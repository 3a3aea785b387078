// SPDX-License-Identifier: MIT
// The golden runs (tests/golden_runs.txt) replayed through the real capture tool, every dump
// compared with the sha256 in the table.
//
// The same cases check a capture tool built for another host, run from this native test
// program through that host's launcher:
//   CASCADIUM_GOLDEN_CAPTURE   the capture tool to run instead of this build's own
//   CASCADIUM_GOLDEN_LAUNCHER  words put in front of it (split at spaces), e.g.
//                              "scripts/host-run.sh aarch64"
// A relative path in either is taken from the working directory when it names a file there,
// otherwise from the source tree, so that from the top of the tree
//   export CASCADIUM_GOLDEN_CAPTURE=build-aarch64/cascadium-capture
//   export CASCADIUM_GOLDEN_LAUNCHER="scripts/host-run.sh aarch64"
//   ctest --test-dir build -R '^Golden'
// checks the aarch64 build. A run whose bytes differ leaves them, and a PNG of its
// screen, in golden-actual/RUN/ beside the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/golden_runs.h"
#include "tests/scratch_dir.h"
#include "kit/digest/sha256.h"

namespace cascadium {

// A failing case shows its run by name rather than as the struct's bytes.
void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.name; }

namespace {

namespace fs = std::filesystem;

const fs::path kTablePath = CASCADIUM_GOLDEN_RUNS_FILE;
const fs::path kActualDir = CASCADIUM_GOLDEN_ACTUAL_DIR;

struct LoadedTable {
  std::optional<GoldenTable> table;
  std::string error;
};

const LoadedTable& Loaded() {
  static const LoadedTable loaded = [] {
    LoadedTable result;
    result.table = ReadGoldenTable(kTablePath, result.error);
    return result;
  }();
  return loaded;
}

std::vector<GoldenRun> TableRuns() {
  return Loaded().table ? Loaded().table->runs : std::vector<GoldenRun>{};
}

// A path from the environment: from the working directory if it names a file there, else from
// the top of the source tree.
std::string ResolvePath(const std::string& text) {
  fs::path path = text;
  if (path.is_absolute() || fs::exists(path)) return fs::absolute(path).string();
  fs::path fromSource = kTablePath.parent_path().parent_path() / path;
  return fs::exists(fromSource) ? fromSource.string() : text;
}

// A launcher's first word without a slash is a program on PATH, as a shell would find it.
std::string FindProgram(const std::string& word) {
  if (word.find('/') != std::string::npos) return ResolvePath(word);
  const char* searchPath = std::getenv("PATH");
  std::istringstream folders(searchPath != nullptr ? searchPath : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / word;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return word;
}

CaptureCommand GoldenCommand() {
  CaptureCommand command;
  const char* tool = std::getenv("CASCADIUM_GOLDEN_CAPTURE");
  command.tool = tool != nullptr && *tool != '\0' ? ResolvePath(tool) : CASCADIUM_CAPTURE_PATH;
  if (const char* launcher = std::getenv("CASCADIUM_GOLDEN_LAUNCHER")) {
    std::istringstream words(launcher);
    for (std::string word; words >> word;) command.launcher.push_back(word);
    if (!command.launcher.empty()) command.launcher[0] = FindProgram(command.launcher[0]);
  }
  return command;
}

std::string Describe(const CaptureCommand& command) {
  std::string text;
  for (const std::string& word : command.launcher) text += word + " ";
  return text + command.tool;
}


TEST(GoldenTable, ReadsAndIsWrittenAsTheRegenerateCommandWritesIt) {
  ASSERT_TRUE(Loaded().table.has_value()) << Loaded().error;
  EXPECT_FALSE(Loaded().table->runs.empty());
  std::ifstream in(kTablePath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), FormatGoldenTable(*Loaded().table))
      << kTablePath << " is not laid out as scripts/golden.sh regenerate writes it";
}

struct MalformedTable {
  const char* name;
  const char* text;
  const char* error;  // how the reader's message ends
};

void PrintTo(const MalformedTable& table, std::ostream* out) { *out << table.name; }

class GoldenTableReader : public ::testing::TestWithParam<MalformedTable> {};

TEST_P(GoldenTableReader, RefusesAMalformedTableNamingTheLine) {
  ScratchDir scratch("golden");
  const fs::path path = scratch.path / "runs.txt";
  std::ofstream(path) << "# header\n\nrun a\nedition 1.4\nclock 0\nframes 1\nframe-time 0.02\n"
                         "kernel native\n" << GetParam().text;
  std::string error;
  EXPECT_FALSE(ReadGoldenTable(path, error).has_value());
  EXPECT_TRUE(error.ends_with(GetParam().error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, GoldenTableReader,
    ::testing::Values(
        MalformedTable{"NoKeys", "\nrun b\n", ":9: run a has no keys"},
        MalformedTable{"SecondName", "keys none\n\nrun a\n", ":11: a second run named a"},
        MalformedTable{"ShortHash", "keys none\nbuffer 5f39ac\n",
                       ":10: a sha256 is 64 lower-case hex digits"},
        MalformedTable{"UnknownKey", "keys none\nbufer 5f39ac\n", ":10: unknown key 'bufer'"},
        MalformedTable{"CommentInside", "# a note\nkeys none\n",
                       ":9: comments go above a run, not inside it"},
        MalformedTable{"TwoValues", "keys 1:tab 2:tab\n", ":9: expected a key and one value"},
        MalformedTable{"NameWithDot", "keys none\n\nrun e1.4\n",
                       ":11: a run's name is letters, digits and underscores"}),
    [](const auto& info) { return std::string(info.param.name); });

class GoldenRuns : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRuns, DumpsHaveTheirRecordedSha256) {
  const GoldenRun& run = GetParam();
  const std::vector<std::string> dumps = GoldenDumpsOf(run);
  for (const std::string& dump : dumps) {
    ASSERT_EQ(run.sha256.count(dump), 1u) << "run " << run.name << " records no sha256 of its "
                                          << dump << " dump";
  }
  ASSERT_EQ(run.sha256.size(), dumps.size())
      << "run " << run.name << " records an exit text but presses no Esc";

  const CaptureCommand command = GoldenCommand();
  ScratchDir scratch("golden");
  CaptureOutcome outcome = RunGoldenCase(command, run, dumps, scratch.path);
  ASSERT_TRUE(outcome.error.empty()) << "run " << run.name << ": " << outcome.error;

  const fs::path actualDir = kActualDir / run.name;
  fs::remove_all(actualDir);
  std::ostringstream report;
  for (const std::string& dump : dumps) {
    const std::vector<uint8_t>& bytes = outcome.dumps[dump];
    const std::string actual = DigestHex(Sha256Of(bytes));
    if (actual == run.sha256.at(dump)) continue;
    fs::create_directories(actualDir);
    const fs::path file = actualDir / (dump + ".bin");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    report << "  " << dump << ": expected " << run.sha256.at(dump) << "\n" << std::string(dump.size() + 4, ' ')
           << "actual   " << actual << ", " << bytes.size() << " bytes written to " << file.string()
           << "\n";
  }
  if (report.str().empty()) return;

  const fs::path picture = actualDir / "screen.png";
  CaptureOutcome drawn = RunGoldenCase(command, run, {}, scratch.path, picture.string());
  if (drawn.error.empty()) {
    report << "  the actual screen as a picture: " << picture.string() << "\n";
  } else {
    report << "  no picture of the actual screen: " << drawn.error << "\n";
  }
  ADD_FAILURE() << "run " << run.name << " (" << Describe(command) << ") differs from "
                << kTablePath.string() << ":\n"
                << report.str()
                << "If the change is meant to alter this output, run scripts/golden.sh regenerate "
                   "and say in the commit which output changed and why.";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRuns, ::testing::ValuesIn(TableRuns()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cascadium
