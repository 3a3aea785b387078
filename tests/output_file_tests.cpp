#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/output/output_file.h"
#include "tests/scratch_dir.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// In the process itself, so every host runs it with its own file system calls.
class OutputFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  ScratchDir scratch_{"output-file"};
  const fs::path dir_ = scratch_.path;
};

TEST_F(OutputFileTest, AppearsWholeOnCommitWithTheModeOfAnyNewFile) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("out"), error)) << error;
  ASSERT_TRUE(file.Write("abc", 3, error)) << error;
  EXPECT_FALSE(fs::exists(Path("out")));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Contents(Path("out")), "abc");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  std::ofstream(Path("plain")) << "x";
  struct stat made {}, plain {};
  ASSERT_EQ(stat(Path("out").c_str(), &made), 0);
  ASSERT_EQ(stat(Path("plain").c_str(), &plain), 0);
  EXPECT_EQ(made.st_mode & 07777, plain.st_mode & 07777);
}

TEST_F(OutputFileTest, DiscardedLeavesNothingAndAnOlderFileStands) {
  std::ofstream(Path("out")) << "old";
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Path("out"), error)) << error;
    ASSERT_TRUE(file.Write("new", 3, error)) << error;
  }
  EXPECT_EQ(Contents(Path("out")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(OutputFileTest, PassesOverATemporaryNameInUseAndLeavesItAlone) {
  const std::string taken = Path("out") + ".tmp-" + std::to_string(getpid()) + "-0";
  std::ofstream(taken) << "someone else's";
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("out"), error)) << error;
  ASSERT_TRUE(file.Write("mine", 4, error)) << error;
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Contents(Path("out")), "mine");
  EXPECT_EQ(Contents(taken), "someone else's");
}

}  // namespace
}  // namespace cascadium
