// Inputs the fuzzers found faults with, kept as cases so that each fault stays fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/stroke_macro.h"
#include "tools/capture/options.h"

namespace cascadium {
namespace {

std::unique_ptr<Display> GraphicsScreen() {
  auto display = std::make_unique<Display>();
  EnterGraphicsMode(*display);
  return display;
}

// A long segment of another slope than the eight directions, from far off the screen: the
// minor coordinate of a step far along it took a product beyond 32 bits.
struct LongSegment {
  const char* name;
  Point from, to;
};
void PrintTo(const LongSegment& c, std::ostream* os) { *os << c.name; }
class LongSlantedSegment : public ::testing::TestWithParam<LongSegment> {};

TEST_P(LongSlantedSegment, SetsOnlyPixelsOnTheLineAndOnePerColumn) {
  auto display = GraphicsScreen();
  const LongSegment& c = GetParam();
  DrawLine(*display, c.from, c.to, false, 9);
  const double slope = static_cast<double>(c.to.y - c.from.y) / (c.to.x - c.from.x);
  int columnsOnScreen = 0;
  for (int x = 0; x < kScreenWidth; ++x) {
    double ideal = c.from.y + (x - c.from.x) * slope;
    int lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      if (display->pixels[y * kScreenWidth + x] == 0) continue;
      ++lit;
      EXPECT_LE(std::abs(y - ideal), 1.0) << "pixel (" << x << ", " << y << ")";
    }
    EXPECT_LE(lit, 1) << "column " << x;
    if (ideal >= 1 && ideal <= kScreenHeight - 2) {
      ++columnsOnScreen;
      EXPECT_EQ(lit, 1) << "column " << x << " where the line crosses the screen";
    }
  }
  EXPECT_GT(columnsOnScreen, 50);  // the case does cross the screen
}

INSTANTIATE_TEST_SUITE_P(
    DrawSegment, LongSlantedSegment,
    ::testing::Values(
        LongSegment{"AcrossFromFarUpperLeft", {-30000, -29700}, {30000, 29900}},
        LongSegment{"AcrossFromFarLowerRight", {30000, 29900}, {-30000, -29700}},
        LongSegment{"ShallowFromTheLeftEdgeOfTheRange", {-32768, -16284}, {32767, 16483}}),
    [](const auto& info) { return info.param.name; });

// A stroke macro whose pen wraps its 16-bit words: found by fuzz_stroke_macro as the text
// "R R8047E98325" from (32128, -32000). The diagonal's ends wrap apart, so the segment between
// them is a long slanted one; drawing it must stay within the screen and keep the pen rule.
TEST(StrokeMacroFound, PenWrappingPastTheWordsEndsWhereTheWordsSay) {
  auto display = GraphicsScreen();
  display->current = {32128, -32000};
  DrawStrokeMacro(*display, "R R8047E98325");
  // x: 32128 + 1 + 8047 + 98325 = 138501, less two turns of 65536; y: -32000 - 98325, plus two.
  EXPECT_EQ(display->current, (Point{7429, 747}));
}

// Twelve whole digits and nine decimals once passed 2^64 and wrapped round: found by
// fuzz_capture_options, whose reading of its own in 128 bits refused what the tool took as 5 ns.
TEST(CaptureOptionsFound, AFrameTimeBeyondSixtyFourBitsIsRefusedNotWrapped) {
  EXPECT_EQ(ParseFrameTime("110680464442.257309701"), std::nullopt);  // 6 * 2^64 + 5 ns
  EXPECT_EQ(ParseFrameTime("999999999999.999999999"), std::nullopt);
  EXPECT_EQ(ParseFrameTime("86400.000000001"), std::nullopt);
  EXPECT_EQ(ParseFrameTime("86400"), 86'400'000'000'000u);
  EXPECT_EQ(ParseClock("999999999999.99"), std::nullopt);
}

// A user's text quoted in a message brought its line breaks along, so the one line on stderr
// became two: found by fuzz_capture_options with a line break as the key of a --keys item.
struct QuotedText {
  const char* name;
  std::vector<std::string> args;
  const char* shows;
};
void PrintTo(const QuotedText& c, std::ostream* os) { *os << c.name; }
class MessagesQuoteOnOneLine : public ::testing::TestWithParam<QuotedText> {};

TEST_P(MessagesQuoteOnOneLine, WithControlCharactersWrittenOut) {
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

}  // namespace
}  // namespace cascadium
