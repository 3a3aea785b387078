// SPDX-License-Identifier: MIT
// What a user typed, quoted in a message: printable ASCII as it is, everything else written
// out, so that a message is one line and nothing in it acts on the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/cli/message.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

struct QuotedText {
  const char* name;
  std::string text;
  std::string quoted;
};
void PrintTo(const QuotedText& c, std::ostream* os) {
  *os << c.name;
}

const QuotedText kQuotedTexts[] = {
    {"PlainAscii", "a.png ~/x_1", "a.png ~/x_1"},
    {"NewlineAndTab", "a\nb\tc", "a\\nb\\tc"},
    {"Escape", "\x1b[2J", "\\x1b[2J"},
    {"Delete", "a\x7f", "a\\x7f"},
    {"C1ControlSequenceIntroducer",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"C1InUtf8",
     "\xc2\x9b"
     "2J",
     "\\xc2\\x9b2J"},
    {"ByteOrderMark",
     "\xef\xbb\xbf"
     "1.4",
     "\\xef\\xbb\\xbf1.4"},
    {"LatinLetterInUtf8", "caf\xc3\xa9", "caf\\xc3\\xa9"},
    {"HighestByte", "\xff", "\\xff"},
};

class Quoting : public ::testing::TestWithParam<QuotedText> {};

TEST_P(Quoting, WritesOutAllButPrintableAscii) {
  EXPECT_EQ(Printable(GetParam().text), GetParam().quoted);
}

// A NUL cannot be in a command line, but can be in a file's line.
TEST(Quoting, WritesOutNul) {
  EXPECT_EQ(Printable(std::string("a\0b", 3)), "a\\x00b");
}

// The capture tool's own line for an unknown edition, as the user meets it.
TEST_P(Quoting, ReachesStandardErrorWrittenOut) {
  const std::filesystem::path errors = ::testing::TempDir() + "cascadium-quoting-" +
                                       std::to_string(getpid()) + "-" + GetParam().name;
  ToolResult result =
      RunTool({"--clock", "1", "--frames", "1", "--edition", GetParam().text}, errors);
  std::filesystem::remove(errors);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("(got '" + GetParam().quoted + "')"), std::string::npos)
      << result.errors;
  for (char c : result.errors.substr(0, result.errors.size() - 1)) {
    const auto code = static_cast<unsigned char>(c);
    EXPECT_TRUE(code >= 32 && code < 127) << "byte " << int(code) << " in " << result.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, Quoting, ::testing::ValuesIn(kQuotedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cascadium
