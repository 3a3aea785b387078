#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/capture/options.h"

namespace cascadium {
namespace {

TEST(CaptureOptions, ClockIsReadExactlyInHundredths) {
  EXPECT_EQ(ParseClock("3599.99"), 359999u);
  EXPECT_EQ(ParseClock("36000"), 3600000u);
  EXPECT_EQ(ParseClock("0.5"), 50u);
  EXPECT_EQ(ParseClock("86399.99"), 8639999u);
  EXPECT_EQ(ParseClock("86400"), std::nullopt);
  EXPECT_EQ(ParseClock("1e3"), std::nullopt);
  EXPECT_EQ(ParseClock(".5"), std::nullopt);
  EXPECT_EQ(ParseClock(""), std::nullopt);
  EXPECT_EQ(ParseFrameTime("0.02"), 20'000'000u);
  EXPECT_EQ(ParseFrameTime("0.000000001"), 1u);
}

TEST(CaptureOptions, KeyScriptItems) {
  std::vector<ScriptedKey> keys;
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
    EXPECT_EQ(outcome.error.rfind(GetParam(), 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find("no pictures"), std::string::npos) << outcome.error;
  }
}
INSTANTIATE_TEST_SUITE_P(Files, PictureOptions, ::testing::Values("--png", "--gif"));

}  // namespace
}  // namespace cascadium
