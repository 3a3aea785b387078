// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/capture/options.h"

namespace cascadium {
namespace {

// Calls the capture tool's option parsers directly, with no child process, and checks what they
// return. The number parsers give an optional that is empty for refused text, the key script
// parser gives an error text that is empty on success, and the full parser takes argc and argv,
// fills a CaptureOptions and returns an ok flag with an error text. Two parameterised suites put
// tables of awkward values and picture options through the full parser.
TEST(CaptureOptions, ClockIsReadExactlyInHundredths) {
  EXPECT_EQ(ParseClock("3599.99"), 359999u);
  EXPECT_EQ(ParseClock("36000"), 3600000u);
  EXPECT_EQ(ParseClock("0.5"), 50u);
  // The clock is a time within one day: 86399.99 s is its last hundredth, 86400 * 100 - 1 =
  // 8639999, and 86400 itself is already refused.
  EXPECT_EQ(ParseClock("86399.99"), 8639999u);
  EXPECT_EQ(ParseClock("86400"), std::nullopt);
  EXPECT_EQ(ParseClock("1e3"), std::nullopt);
  EXPECT_EQ(ParseClock(".5"), std::nullopt);
  EXPECT_EQ(ParseClock(""), std::nullopt);
  // Frame times are counted in nanoseconds: 0.02 s is 0.02 * 10^9 = 20,000,000, and the ninth
  // decimal is worth 1.
  EXPECT_EQ(ParseFrameTime("0.02"), 20'000'000u);
  EXPECT_EQ(ParseFrameTime("0.000000001"), 1u);
}

// Twelve whole digits and nine decimals pass 2^64: such a value is refused, not wrapped round
// to a small one (6 * 2^64 + 5 ns is not 5 ns).
TEST(CaptureOptions, AFrameTimeBeyondSixtyFourBitsIsRefusedNotWrapped) {
  EXPECT_EQ(ParseFrameTime("110680464442.257309701"), std::nullopt);  // 6 * 2^64 + 5 ns
  EXPECT_EQ(ParseFrameTime("999999999999.999999999"), std::nullopt);
  EXPECT_EQ(ParseFrameTime("86400.000000001"), std::nullopt);
  // Unlike the clock, a frame time may be a whole day: 86400 is accepted, one nanosecond more is
  // not.
  EXPECT_EQ(ParseFrameTime("86400"), 86'400'000'000'000u);
  EXPECT_EQ(ParseClock("999999999999.99"), std::nullopt);
}

// A user's text quoted in a message must not bring its line breaks along: the one line on
// stderr would become two.
struct QuotedText {
  const char* name;
  std::vector<std::string> args;
  const char* shows;
};
// gtest finds this by argument-dependent lookup and shows a failing case by its name instead of
// the object's raw bytes.
void PrintTo(const QuotedText& c, std::ostream* os) { *os << c.name; }
class MessagesQuoteOnOneLine : public ::testing::TestWithParam<QuotedText> {};

TEST_P(MessagesQuoteOnOneLine, WithControlCharactersWrittenOut) {
  // Slot 0 is the program's name, as in main. No null pointer closes the list, so the count passed
  // along is what bounds it.
  std::vector<const char*> argv = {"cascadium-capture"};
  for (const std::string& arg : GetParam().args) argv.push_back(arg.c_str());
  CaptureOptions options;
  ParseOutcome outcome = ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.find_first_of("\n\r"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find(GetParam().shows), std::string::npos) << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(
    CaptureOptions, MessagesQuoteOnOneLine,
    ::testing::Values(
        QuotedText{"KeyName", {"--clock", "1", "--frames", "1", "--keys", "3:\n"}, "'\\n'"},
        QuotedText{"KeyFrame", {"--clock", "1", "--frames", "1", "--keys", "\r3:+"}, "\\x0d3:+"},
        QuotedText{"Clock", {"--clock", "1\n2", "--frames", "1"}, "'1\\n2'"},
        QuotedText{"FrameTime", {"--clock", "1", "--frames", "1", "--frame-time", "\t"}, "'\\t'"},
        QuotedText{"Edition", {"--clock", "1", "--frames", "1", "--edition", "1.4\n"}, "'1.4\\n'"},
        QuotedText{"Kernel", {"--clock", "1", "--frames", "1", "--kernel", "\x1b[2J"}, "\\x1b[2J"},
        QuotedText{"UnknownOption", {"--clock", "1", "--frames", "1", "--x\ny"}, "--x"}),
    [](const auto& info) { return info.param.name; });

TEST(CaptureOptions, KeyScriptItems) {
  std::vector<ScriptedKey> keys;
  // A comma both separates items and can be a key: in 99:,, the first comma is the key and the
  // second the separator, so the script has nine items.
  ASSERT_EQ(ParseKeyScript("5:+,5:+,40:tab,60:space,90:-,95:up,99:,,100:x,200:esc", keys), "");
  ASSERT_EQ(keys.size(), 9u);
  EXPECT_EQ(keys[0].frame, 5);
  EXPECT_EQ(keys[0].key, OrdinaryKey('+'));
  EXPECT_EQ(keys[2].key, OrdinaryKey(9));
  EXPECT_EQ(keys[3].key, OrdinaryKey(32));
  EXPECT_EQ(keys[5].key, ExtendedKey(kExtendedUp));
  EXPECT_EQ(keys[6].key, OrdinaryKey(','));
  EXPECT_EQ(keys[7].key, OrdinaryKey('x'));
  EXPECT_EQ(keys[8].key.length, 1);
  EXPECT_EQ(keys[8].key.chars[0], 27);
  EXPECT_EQ(keys[8].frame, 200);
}

// Where the build has no picture files (WebAssembly), asking for one is refused before the run.
class PictureOptions : public ::testing::TestWithParam<const char*> {};
TEST_P(PictureOptions, AreTakenOnlyWhereTheBuildWritesPictures) {
  std::vector<const char*> argv = {"cascadium-capture", "--clock", "1", "--frames", "1",
                                   GetParam(), "out"};
  CaptureOptions options;
  ParseOutcome outcome = ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), options);
  if (CASCADIUM_PICTURES) {
    EXPECT_TRUE(outcome.ok) << outcome.error;
  } else {
    EXPECT_FALSE(outcome.ok);
    // rfind from position 0 can match only at the start, so the message has to begin with the
    // option's name.
    EXPECT_EQ(outcome.error.rfind(GetParam(), 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find("no pictures"), std::string::npos) << outcome.error;
  }
}
INSTANTIATE_TEST_SUITE_P(Files, PictureOptions, ::testing::Values("--png", "--gif"));

}  // namespace
}  // namespace cascadium
