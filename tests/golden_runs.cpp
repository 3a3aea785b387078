// SPDX-License-Identifier: MIT
#include "tests/golden_runs.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// The run's settings in the order a run lists them, each with the field that holds it.
struct SettingField {
  const char* key;
  // A pointer to member lets one loop check, read or write any setting of any run.
  std::string GoldenRun::*field;
};
// FormatGoldenTable writes settings in this order, while the reader takes them in any order. An
// entry added here becomes required in every run.
constexpr std::array<SettingField, 6> kSettings = {{{"edition", &GoldenRun::edition},
                                                     {"clock", &GoldenRun::clock},
                                                     {"frames", &GoldenRun::frames},
                                                     {"frame-time", &GoldenRun::frameTime},
                                                     {"kernel", &GoldenRun::kernel},
                                                     {"keys", &GoldenRun::keys}}};
// Written for a run without keys, because the reader demands a value after every key.
constexpr const char* kNoKeys = "none";

bool IsDump(const std::string& key) {
  for (const char* dump : kGoldenDumps) {
    if (key == dump) return true;
  }
  return false;
}

// The name becomes part of a GoogleTest case name, which allows only these characters.
bool IsName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Hashes are compared as text, so upper-case digits would never match an equal lower-case hash.
bool IsSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so the caller
// checks that it exists first.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// Reads line by line, with `run` and `comments` holding what is still open. A blank line, a new
// "run" line or the end of the file closes the open run, and the first error ends the reading.
std::optional<GoldenTable> ReadGoldenTable(const fs::path& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  GoldenTable table;
  // Comment lines wait here until the next line shows whether they are the file's header or a
  // run's notes.
  std::vector<std::string> comments;
  GoldenRun* run = nullptr;  // the run whose block is being read
  bool headerDone = false;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = path.string() + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  // Closes the open run, if there is one, and returns an empty string when nothing is missing.
  // "none" is turned into empty keys only after the check for empty fields; otherwise a run with
  // "keys none" would be refused as having no keys.
  auto finishRun = [&]() -> std::string {
    if (run == nullptr) return {};
    for (const SettingField& setting : kSettings) {
      if ((run->*setting.field).empty()) return "run " + run->name + " has no " + setting.key;
    }
    if (run->keys == kNoKeys) run->keys.clear();
    run = nullptr;
    return {};
  };
  std::string line;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) {
      if (std::string why = finishRun(); !why.empty()) return fail(why);
      if (!comments.empty()) {
        // A comment block followed by a blank line can only be the header, and only before the
        // first blank line or run.
        if (headerDone) return fail("a comment block must stand directly above its run");
        table.header = std::move(comments);
        comments.clear();
      }
      headerDone = true;
      continue;
    }
    if (line[0] == '#') {
      if (run != nullptr) return fail("comments go above a run, not inside it");
      comments.push_back(line);
      continue;
    }
    std::istringstream words(line);
    std::string key, value, extra;
    words >> key >> value;
    if (value.empty() || (words >> extra)) return fail("expected a key and one value");
    if (key == "run") {
      if (std::string why = finishRun(); !why.empty()) return fail(why);
      if (!IsName(value)) return fail("a run's name is letters, digits and underscores");
      for (const GoldenRun& other : table.runs) {
        if (other.name == value) return fail("a second run named " + value);
      }
      // A comment directly above the first run, with no blank line between, thus becomes that
      // run's notes and not the header.
      headerDone = true;
      // Growing the vector may move the runs, which is harmless because finishRun has already let
      // go of the previous pointer.
      run = &table.runs.emplace_back();
      run->name = value;
      run->notes = std::move(comments);
      comments.clear();
      continue;
    }
    if (run == nullptr) return fail("'" + key + "' outside a run");
    bool known = false;
    for (const SettingField& setting : kSettings) {
      if (key == setting.key) {
        // A filled field means the key was seen before. This holds for "keys none" too, as the
        // word stays in the field until finishRun.
        if (!(run->*setting.field).empty()) return fail("a second " + key);
        run->*setting.field = value;
        known = true;
      }
    }
    if (IsDump(key)) {
      if (!IsSha256Hex(value)) return fail("a sha256 is 64 lower-case hex digits");
      if (!run->sha256.emplace(key, value).second) return fail("a second " + key);
      known = true;
    }
    if (!known) return fail("unknown key '" + key + "'");
  }
  // The last run needs no blank line after it, so it is closed here.
  if (std::string why = finishRun(); !why.empty()) return fail(why);
  if (!comments.empty()) return fail("a comment block with no run beneath it");
  return table;
}

// The golden table test compares this output with the file byte for byte, so any change of layout
// here needs the table rewritten as well.
std::string FormatGoldenTable(const GoldenTable& table) {
  std::ostringstream out;
  for (const std::string& line : table.header) out << line << '\n';
  for (const GoldenRun& run : table.runs) {
    out << '\n';
    for (const std::string& line : run.notes) out << line << '\n';
    auto field = [&](const std::string& key, const std::string& value) {
      // Values line up in the twelfth column: "run" gets 8 spaces and "frame-time" gets 1. A key
      // of 11 or more characters still gets one space, so that it reads back as two words.
      out << key << std::string(key.size() < 11 ? 11 - key.size() : 1, ' ') << value << '\n';
    };
    field("run", run.name);
    for (const SettingField& setting : kSettings) {
      const std::string& value = run.*setting.field;
      field(setting.key, value.empty() ? kNoKeys : value);
    }
    // Follows the order of kGoldenDumps; iterating the map would give alphabetical order, with
    // "palette" before "particles".
    for (const char* dump : kGoldenDumps) {
      if (auto it = run.sha256.find(dump); it != run.sha256.end()) field(dump, it->second);
    }
  }
  return out.str();
}

bool PressesEsc(const GoldenRun& run) {
  // Items are FRAME:KEY separated by commas; an Esc item is the only one ending ":esc".
  std::string items = "," + run.keys + ",";
  return items.find(":esc,") != std::string::npos;
}

std::vector<std::string> GoldenDumpsOf(const GoldenRun& run) {
  // Leaves out the last entry by position, so "text" must stay last in kGoldenDumps.
  std::vector<std::string> dumps(kGoldenDumps.begin(), kGoldenDumps.end() - 1);
  if (PressesEsc(run)) dumps.push_back("text");
  return dumps;
}

// Builds the command line, waits for the tool and loads each dump from DUMP.bin in `dir`. Any
// failure returns at once with `error` set, and the dumps are then not to be relied on.
CaptureOutcome RunGoldenCase(const CaptureCommand& command, const GoldenRun& run,
                             const std::vector<std::string>& dumps, const fs::path& dir,
                             const std::string& png) {
  std::vector<std::string> args(command.launcher.begin(), command.launcher.end());
  args.push_back(command.tool);
  for (const auto& [option, value] :
       {std::pair<std::string, std::string>{"--edition", run.edition},
        {"--clock", run.clock},
        {"--frames", run.frames},
        {"--frame-time", run.frameTime},
        {"--kernel", run.kernel}}) {
    args.push_back(option);
    args.push_back(value);
  }
  if (!run.keys.empty()) {
    args.push_back("--keys");
    args.push_back(run.keys);
  }
  for (const std::string& dump : dumps) {
    args.push_back("--dump-" + dump);
    args.push_back((dir / (dump + ".bin")).string());
  }
  if (!png.empty()) {
    args.push_back("--png");
    args.push_back(png);
  }
  // The program is the launcher's first word, or the tool itself when there is no launcher; the
  // remaining words become its arguments.
  const std::string program = args.front();
  args.erase(args.begin());

  CaptureOutcome outcome;
  ToolResult result = WaitForTool(StartTool(program, args, dir / "stderr"));
  if (result.status != 0) {
    std::ostringstream why;
    why << program;
    for (const std::string& arg : args) why << ' ' << arg;
    if (result.timedOut) {
      why << "\n  did not finish in time";
    } else if (result.signal != 0) {
      why << "\n  ended by signal " << result.signal;
    } else if (result.status == 127 && result.errors.empty()) {
      // Shells use 127 for a command that was not found. If there is error text, the last branch
      // reports the plain status and the text explains it.
      why << "\n  could not be started (exit status 127)";
    } else {
      why << "\n  exit status " << result.status;
    }
    if (!result.errors.empty()) why << ", standard error:\n" << result.errors;
    outcome.error = why.str();
    return outcome;
  }
  for (const std::string& dump : dumps) {
    const fs::path file = dir / (dump + ".bin");
    // Status 0 alone does not prove that the dump was written, and ReadBytes would turn a missing
    // file into empty bytes.
    if (!fs::exists(file)) {
      outcome.error = program + " exited with status 0 but wrote no " + file.string();
      return outcome;
    }
    outcome.dumps[dump] = ReadBytes(file);
  }
  return outcome;
}

}  // namespace cascadium
