// SPDX-License-Identifier: MIT
// The golden runs: a table in tests/golden_runs.txt of capture-tool cases, each with the
// sha256 of every dump its run writes, as the x86 build wrote them. The test replays each case
// through a capture tool (this build's, or one built for another host under its launcher) and
// compares; the regenerate program rewrites the hashes when a change is meant to alter output.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cascadium {

// The dumps in the order the table lists them, each named as its --dump- option.
inline constexpr std::array<const char*, 5> kGoldenDumps = {"buffer", "particles", "screen",
                                                            "palette", "text"};

struct GoldenRun {
  std::vector<std::string> notes;  // the comment lines above the run, kept as written
  std::string name;                // letters, digits and underscores: the test case's name
  std::string edition;
  std::string clock;
  std::string frames;
  std::string frameTime;
  std::string kernel;
  std::string keys;                // the --keys script, or empty for none
  std::map<std::string, std::string> sha256;  // dump name -> 64 hex digits
};

struct GoldenTable {
  std::vector<std::string> header;  // the comment block that opens the file
  std::vector<GoldenRun> runs;
};

// Reads the table; on a malformed one, names the line in `error` and gives nothing.
std::optional<GoldenTable> ReadGoldenTable(const std::filesystem::path& path, std::string& error);
std::string FormatGoldenTable(const GoldenTable& table);

// Whether the run's keys press Esc, so that it ends by it and has an exit screen to dump.
bool PressesEsc(const GoldenRun& run);
// The dumps a run records: all but the exit text, and that too for a run that presses Esc.
std::vector<std::string> GoldenDumpsOf(const GoldenRun& run);

// How to start a capture tool: a launcher (empty for a native tool) and the tool's path.
struct CaptureCommand {
  std::vector<std::string> launcher;
  std::string tool;
};

struct CaptureOutcome {
  std::string error;  // empty when the tool ran and wrote every dump asked for
  std::map<std::string, std::vector<uint8_t>> dumps;
};

// Runs the case in `dir` (which must exist), asking for the given dumps and, when `png` is not
// empty, a PNG of the screen at that path.
CaptureOutcome RunGoldenCase(const CaptureCommand& command, const GoldenRun& run,
                             const std::vector<std::string>& dumps,
                             const std::filesystem::path& dir, const std::string& png = {});

}  // namespace cascadium
