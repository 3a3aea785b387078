// SPDX-License-Identifier: MIT
// The screensavers' shared settings: the command line Windows gives a screensaver, and the
// settings as the values it keeps under the program's key, written and read back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/saver/saver_settings.h"

namespace cascadium {
namespace {

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<SaverMode> mode;  // nullopt: refused
  uint64_t window;
};
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class SaverCommandRead : public testing::TestWithParam<CommandCase> {};

TEST_P(SaverCommandRead, AsWindowsWritesIt) {
  const CommandCase& c = GetParam();
  std::string error;
  std::optional<SaverCommand> command = ReadSaverCommand(c.args, error);
  ASSERT_EQ(command.has_value(), c.mode.has_value()) << error;
  if (command) {
    EXPECT_EQ(command->mode, *c.mode);
    EXPECT_EQ(command->window, c.window);
    EXPECT_TRUE(error.empty());
  } else {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SaverCommandRead,
    testing::Values(
        CommandCase{"NothingIsTheSettings", {}, SaverMode::kSettings, 0},
        CommandCase{"Fullscreen", {"/s"}, SaverMode::kFullscreen, 0},
        CommandCase{"FullscreenCapital", {"/S"}, SaverMode::kFullscreen, 0},
        CommandCase{"FullscreenDash", {"-s"}, SaverMode::kFullscreen, 0},
        CommandCase{"PreviewSeparate", {"/p", "1234"}, SaverMode::kPreview, 1234},
        CommandCase{"PreviewColon", {"/p:65802"}, SaverMode::kPreview, 65802},
        CommandCase{"SettingsAlone", {"/c"}, SaverMode::kSettings, 0},
        CommandCase{"SettingsWithParent", {"/c:4321"}, SaverMode::kSettings, 4321},
        CommandCase{"PreviewWithoutHandle", {"/p"}, std::nullopt, 0},
        CommandCase{"PreviewHandleNotANumber", {"/p", "abc"}, std::nullopt, 0},
        CommandCase{"PreviewHandleZero", {"/p:0"}, std::nullopt, 0},
        CommandCase{"PreviewHandleNegative", {"/p", "-5"}, std::nullopt, 0},
        CommandCase{"FullscreenWithHandle", {"/s:12"}, std::nullopt, 0},
        CommandCase{"UnknownLetter", {"/x"}, std::nullopt, 0},
        CommandCase{"WordNotASwitch", {"screen"}, std::nullopt, 0},
        CommandCase{"LetterRunOn", {"/start"}, std::nullopt, 0},
        CommandCase{"ExtraArgument", {"/s", "more"}, std::nullopt, 0},
        CommandCase{"ExtraAfterHandle", {"/p", "12", "34"}, std::nullopt, 0}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

struct ValuesCase {
  const char* name;
  SaverSettings settings;
};
void PrintTo(const ValuesCase& c, std::ostream* os) {
  *os << c.name;
}

class SaverValuesRoundTrip : public testing::TestWithParam<ValuesCase> {};

TEST_P(SaverValuesRoundTrip, ReadBackAsWritten) {
  const SaverSettings& wrote = GetParam().settings;
  const SaverSettings read = ReadSaverValues(WriteSaverValues(wrote));
  EXPECT_EQ(read.edition, wrote.edition);
  EXPECT_EQ(read.particles, wrote.particles);
  EXPECT_EQ(read.smooth, wrote.smooth);
  EXPECT_EQ(read.overlay, wrote.overlay);
  EXPECT_EQ(read.fps, wrote.fps);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SaverValuesRoundTrip,
    testing::Values(ValuesCase{"EditionsOwn", {&kEdition14, 0, false, false, 0}},
                    ValuesCase{"EverySettingOn", {&kEdition13, 800, true, true, 70}},
                    ValuesCase{"FewestParticles", {&kEdition12, 50, false, true, 1}},
                    ValuesCase{"MostParticlesFastest", {&kEdition14, 4000, true, false, 1000}}),
    [](const testing::TestParamInfo<ValuesCase>& info) { return std::string(info.param.name); });

struct DamagedCase {
  const char* name;
  SaverValue value;
};
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

class SaverValueDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(SaverValueDamaged, KeepsTheOthersAndTheDefault) {
  // The good values around the damaged one still count; the damaged one keeps its default.
  std::vector<SaverValue> values = WriteSaverValues({&kEdition13, 800, true, true, 70});
  for (SaverValue& value : values) {
    if (value.name == GetParam().value.name) value.text = GetParam().value.text;
  }
  const SaverSettings read = ReadSaverValues(values);
  const SaverSettings defaults;
  const std::string& name = GetParam().value.name;
  EXPECT_EQ(read.edition, name == "Edition" ? AllEditions().front() : &kEdition13);
  EXPECT_EQ(read.particles, name == "Particles" ? defaults.particles : 800);
  EXPECT_EQ(read.smooth, name == "Smooth" ? defaults.smooth : true);
  EXPECT_EQ(read.overlay, name == "Overlay" ? defaults.overlay : true);
  EXPECT_EQ(read.fps, name == "Fps" ? defaults.fps : 70);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaverValueDamaged,
    testing::Values(DamagedCase{"UnknownEdition", {"Edition", "9.9"}},
                    DamagedCase{"ParticlesBelowTheRange", {"Particles", "49"}},
                    DamagedCase{"ParticlesAboveTheRange", {"Particles", "4001"}},
                    DamagedCase{"ParticlesNotANumber", {"Particles", "many"}},
                    DamagedCase{"SmoothNotASwitch", {"Smooth", "yes"}},
                    DamagedCase{"OverlayEmpty", {"Overlay", ""}},
                    DamagedCase{"FpsAboveTheRange", {"Fps", "1001"}},
                    DamagedCase{"FpsTrailingText", {"Fps", "70fps"}}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(SaverValues, NoneAtAllIsTheFirstEditionsOwnRun) {
  const SaverSettings read = ReadSaverValues({});
  EXPECT_EQ(read.edition, AllEditions().front());
  EXPECT_TRUE(StartingKeys(read).empty());
}

}  // namespace
}  // namespace cascadium
