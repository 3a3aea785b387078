// SPDX-License-Identifier: MIT
// Rewrites the sha256 values of tests/golden_runs.txt from this build's capture tool, for a
// change that is meant to alter output (scripts/golden.sh regenerate runs it). It names every
// dump whose hash changed, for the commit that says why.
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "tests/golden_runs.h"
#include "tests/scratch_dir.h"
#include "kit/digest/sha256.h"

// Replays every run of the table through the capture tool, hashes the dumps and writes the table
// back with the new hashes. The table is changed in memory only until all runs have succeeded, so
// a failed run exits with status 1 and leaves the file as it was. A wrong argument count exits
// with 2.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace cascadium;
  if (argc != 2) {
    std::cerr << "usage: cascadium_golden_regenerate TABLE\n";
    return 2;
  }
  const fs::path tablePath = argv[1];
  std::string error;
  std::optional<GoldenTable> table = ReadGoldenTable(tablePath, error);
  if (!table) {
    std::cerr << "cascadium_golden_regenerate: " << error << '\n';
    return 1;
  }
  const ScratchDir folder("golden-regenerate");
  const fs::path& scratch = folder.path;
  const CaptureCommand command{{}, CASCADIUM_CAPTURE_PATH};
  int changed = 0;
  for (GoldenRun& run : table->runs) {
    const std::vector<std::string> dumps = GoldenDumpsOf(run);
    CaptureOutcome outcome = RunGoldenCase(command, run, dumps, scratch);
    if (!outcome.error.empty()) {
      std::cerr << "cascadium_golden_regenerate: run " << run.name << ": " << outcome.error;
      if (PressesEsc(run)) std::cerr << "(a run that presses Esc must end by it within its frames)";
      std::cerr << '\n';
      return 1;
    }
    std::map<std::string, std::string> hashes;
    for (const std::string& dump : dumps) hashes[dump] = DigestHex(Sha256Of(outcome.dumps[dump]));
    // Goes through all the dump names, not just those this run asked for, so a hash that appears
    // or disappears is reported too, with "none" on the side that lacks it.
    for (const char* dump : kGoldenDumps) {
      auto before = run.sha256.find(dump);
      auto after = hashes.find(dump);
      std::string was = before == run.sha256.end() ? "none" : before->second;
      std::string now = after == hashes.end() ? "none" : after->second;
      if (was == now) continue;
      std::cout << run.name << ": " << dump << " " << was << " -> " << now << '\n';
      ++changed;
    }
    // Replaces the whole map, so a hash for a dump the run no longer records is dropped. It comes
    // after the comparison, which still needs the old values.
    run.sha256 = std::move(hashes);
  }

  const fs::path temporary = tablePath.string() + ".new";
  {
    // The inner scope closes the stream before the rename, and the flush brings a write error to
    // light while the old table is still in place.
    std::ofstream out(temporary);
    out << FormatGoldenTable(*table);
    if (!out.flush()) {
      std::cerr << "cascadium_golden_regenerate: cannot write " << temporary.string() << '\n';
      return 1;
    }
  }
  fs::rename(temporary, tablePath);
  std::cout << (changed == 0 ? "no hash changed" : std::to_string(changed) + " hashes changed")
            << " in " << tablePath.string() << '\n';
  return 0;
}
