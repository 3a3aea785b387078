// SPDX-License-Identifier: MIT
// Two names for one file meet, and two files never do, however the names are spelt. In a
// folder of its own the target makes two files' names, a.png and b.png (one there, one not), a
// subfolder, a link back to the folder, a chain of symbolic links to a.png and one to b.png,
// and a hard link to the file that is there. Input: pairs of bytes, each spelling one name:
// which file it leads to, and the steps of the way there ("/.", "/d/..", through the link back,
// by a symbolic link, doubled slashes). Every two spellings of one file meet; a spelling of
// a.png never meets one of b.png. Then the rest of the input, as two arbitrary paths: a name
// always meets itself, and meeting is symmetric.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/output/output_identity.h"

namespace cascadium::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path made =
        fs::temp_directory_path() / ("cascadium-identity-fuzz-" + std::to_string(getpid()));
    fs::remove_all(made);
    fs::create_directories(made / "d" / "e");
    fs::create_directory_symlink(made, made / "d" / "back");
    fs::create_symlink("a.png", made / "to-a");
    fs::create_symlink("../to-a", made / "d" / "to-to-a");
    fs::create_symlink("b.png", made / "to-b");
    if (FILE* file = std::fopen((made / "b.png").c_str(), "w")) std::fclose(file);
    fs::create_hard_link(made / "b.png", made / "d" / "hard-b");
    std::atexit([] {
      fs::remove_all(fs::temp_directory_path() /
                     ("cascadium-identity-fuzz-" + std::to_string(getpid())));
    });
    return made;
  }();
  return folder;
}

// A spelling of a.png (file 0) or b.png (file 1), steps chosen by `way`.
std::string Spell(int file, uint8_t way) {
  std::string path = Folder().string();
  static const char* const kSteps[] = {"/.", "/d/..", "/d/e/../..", "/d/back", "/", "/d/./back"};
  for (int step = 0; step < (way & 3); ++step) path += kSteps[(way >> (2 + step)) % 6];
  const bool byLink = (way & 0x80) != 0;
  if (file == 0) return path + (byLink ? ((way & 0x40) ? "/d/to-to-a" : "/to-a") : "/a.png");
  return path + (byLink ? ((way & 0x40) ? "/d/hard-b" : "/to-b") : "/b.png");
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium::fuzz;
  FuzzInput input(data, size);
  std::vector<std::pair<int, std::string>> spelt;
  const int count = input.Byte() % 8;
  for (int i = 0; i < count; ++i) {
    const int file = input.Byte() & 1;
    spelt.emplace_back(file, Spell(file, input.Byte()));
  }
  for (const auto& [firstFile, first] : spelt) {
    for (const auto& [secondFile, second] : spelt) {
      Require(cascadium::NameTheSameFile(first, second) == (firstFile == secondFile),
              "two spellings meet exactly when they lead to one file");
    }
  }
  const std::string_view rest = input.Rest();
  const size_t split = rest.find('\0');
  const std::string a(rest.substr(0, split));
  const std::string b(split == std::string_view::npos ? "" : rest.substr(split + 1));
  Require(cascadium::NameTheSameFile(a, a), "a name meets itself");
  Require(cascadium::NameTheSameFile(a, b) == cascadium::NameTheSameFile(b, a),
          "meeting is symmetric");
  return 0;
}
