// SPDX-License-Identifier: MIT
// A folder of a test's own in the temporary folder, emptied when made and removed with
// everything in it when it goes. Its name carries the process and the test that runs, so tests
// run side by side (ctest -j, shards) never meet in one folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace cascadium {

class ScratchDir {
 public:
  // cascadium-KIND-PID, then -SUITE.TEST while a test runs and -PART for one test's several
  // folders; a parameterised test's slashes become dashes.
  explicit ScratchDir(std::string_view kind, std::string_view part = {})
      : path(std::filesystem::temp_directory_path() / NameOf(kind, part)) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path path;

 private:
  static std::string NameOf(std::string_view kind, std::string_view part) {
    std::string name = "cascadium-" + std::string(kind) + "-" + std::to_string(getpid());
    if (const ::testing::TestInfo* test =
            ::testing::UnitTest::GetInstance()->current_test_info()) {
      name += "-" + std::string(test->test_suite_name()) + "." + test->name();
    }
    if (!part.empty()) name += "-" + std::string(part);
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    return name;
  }
};

}  // namespace cascadium
