// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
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
  // The binary mode keeps the host from translating line ends on reading. A file that cannot be
  // opened reads as an empty string, the same as an empty file.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  ScratchDir scratch_{"output-file"};
  // Initialised from scratch_, so it has to stay declared after it: members are built in the order
  // of their declaration.
  const fs::path dir_ = scratch_.path;
};

TEST_F(OutputFileTest, AppearsWholeOnCommitWithTheModeOfAnyNewFile) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("out"), error)) << error;
  ASSERT_TRUE(file.Write("abc", 3, error)) << error;
  // Nothing may stand under the final name until Commit, even though the bytes have already been
  // handed over.
  EXPECT_FALSE(fs::exists(Path("out")));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Contents(Path("out")), "abc");
  // One entry means that out is there and no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // A file made the ordinary way gives the mode to expect, so the comparison holds under whatever
  // umask the tests run with.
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
  // This has to be the first temporary name OutputFile would try for out in this process. If that
  // pattern changes, change it here too, or the test passes without any name being in use.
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

// Bytes a text-mode file would change on some host (LF to CR LF, Ctrl+Z ending the file, a
// lone CR), written over a file already there, which a rename that refuses to replace would
// leave standing: the file holds exactly the bytes written.
struct ExactBytes {
  const char* name;
  // A std::string rather than a C string, since one of the cases holds a NUL.
  std::string bytes;
};

void PrintTo(const ExactBytes& c, std::ostream* out) { *out << c.name; }

// OutputFileTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class OutputFileBytes : public OutputFileTest, public ::testing::WithParamInterface<ExactBytes> {};

TEST_P(OutputFileBytes, ReplaceAnOlderFileExactly) {
  // The old text is longer than each case's bytes, so writing over it in place without truncating
  // would leave a tail that the comparison shows.
  std::ofstream(Path("out"), std::ios::binary) << "an older file, longer than the new one";
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("out"), error)) << error;
  ASSERT_TRUE(file.Write(GetParam().bytes.data(), GetParam().bytes.size(), error)) << error;
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Contents(Path("out")), GetParam().bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The lengths 5 and 4 are given because a C string would end at its first NUL. The literal is
// split after \x1a because the hex escape would otherwise take in the c and d that follow.
INSTANTIATE_TEST_SUITE_P(
    OutputFile, OutputFileBytes,
    ::testing::Values(ExactBytes{"LineFeeds", "one\ntwo\n"},
                      ExactBytes{"CarriageReturnLineFeed", "one\r\ntwo\r"},
                      ExactBytes{"CtrlZInTheMiddle", std::string("ab\x1a" "cd", 5)},
                      ExactBytes{"NulAndHighBytes", std::string("\0\xff\n\x80", 4)}),
    [](const ::testing::TestParamInfo<ExactBytes>& info) { return info.param.name; });

}  // namespace
}  // namespace cascadium
