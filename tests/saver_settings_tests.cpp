// SPDX-License-Identifier: MIT
// The screensavers' shared settings: the command line Windows gives a screensaver, and the
// settings as the values it keeps under the program's key, written and read back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/saver/saver_settings.h"

namespace cascadium {
namespace {

// When `mode` is nullopt the test does not look at `window`, so the 0 in those rows carries no
// meaning. In an accepted row, 0 means that no window handle was given.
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

// Checks both halves of the contract: an accepted command leaves the error empty, and a refused
// one gives a reason.
TEST_P(SaverCommandRead, AsWindowsWritesIt) {
  const CommandCase& c = GetParam();
  std::string error;
  std::optional<SaverCommand> command = ReadSaverCommand(c.args, error);
  // This has to stop the test on a mismatch: below, c.mode is dereferenced whenever a command came
  // back, which is valid only if the row expects one.
  ASSERT_EQ(command.has_value(), c.mode.has_value()) << error;
  if (command) {
    EXPECT_EQ(command->mode, *c.mode);
    EXPECT_EQ(command->window, c.window);
    EXPECT_TRUE(error.empty());
  } else {
    EXPECT_FALSE(error.empty());
    // The reason carries no newline at all, not even at its end, unlike the lines the capture tool
    // prints.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A handle may follow a colon or come as the next argument, and each switch treats it differently:
// /p must have one that is a number above zero, /c may have one, and /s must not. The switch
// letter has to stand alone, so "/start" is not read as /s.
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

// The settings go through their text form and back. Editions are compared by address, so reading
// must find the very same edition object again, not an equal copy.
TEST_P(SaverValuesRoundTrip, ReadBackAsWritten) {
  const SaverSettings& wrote = GetParam().settings;
  const SaverSettings read = ReadSaverValues(WriteSaverValues(wrote));
  EXPECT_EQ(read.edition, wrote.edition);
  EXPECT_EQ(read.particles, wrote.particles);
  EXPECT_EQ(read.smooth, wrote.smooth);
  EXPECT_EQ(read.overlay, wrote.overlay);
  EXPECT_EQ(read.fps, wrote.fps);
}

// The last two rows sit on the ends of the accepted ranges: 50 and 4000 particles, 1 and 1000
// frames a second. The first row shows that 0, which lies outside both ranges, is kept too, as the
// edition's own count and the display's own pace.
INSTANTIATE_TEST_SUITE_P(
    Settings, SaverValuesRoundTrip,
    testing::Values(ValuesCase{"EditionsOwn", {&kEdition14, 0, false, false, 0}},
                    ValuesCase{"EverySettingOn", {&kEdition13, 800, true, true, 70}},
                    ValuesCase{"FewestParticles", {&kEdition12, 50, false, true, 1}},
                    ValuesCase{"MostParticlesFastest", {&kEdition14, 4000, true, false, 1000}}),
    [](const testing::TestParamInfo<ValuesCase>& info) { return std::string(info.param.name); });

// `value` does two jobs: its name picks which of the good values to damage, and its text is what
// replaces the good one.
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
  // Only the text changes, so the list keeps its length and order. A name that matched no value
  // would leave the list undamaged.
  for (SaverValue& value : values) {
    if (value.name == GetParam().value.name) value.text = GetParam().value.text;
  }
  const SaverSettings read = ReadSaverValues(values);
  const SaverSettings defaults;
  const std::string& name = GetParam().value.name;
  // Each line expects the fallback only for the damaged name and the written value for the other
  // four, so one bad value that reset its neighbours would fail here.
  EXPECT_EQ(read.edition, name == "Edition" ? AllEditions().front() : &kEdition13);
  EXPECT_EQ(read.particles, name == "Particles" ? defaults.particles : 800);
  EXPECT_EQ(read.smooth, name == "Smooth" ? defaults.smooth : true);
  EXPECT_EQ(read.overlay, name == "Overlay" ? defaults.overlay : true);
  EXPECT_EQ(read.fps, name == "Fps" ? defaults.fps : 70);
}

// The numbers lie one step outside what the round trip accepts: 49 and 4001 particles, 1001 frames
// a second. "70fps" must be refused whole, not read as 70 up to the first letter; the 70 written
// before would not give that away, but the expected default does.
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

// An empty list is what a reader gets when nothing was ever saved. With no setting departing from
// the edition's own, there is nothing to type at the start.
TEST(SaverValues, NoneAtAllIsTheFirstEditionsOwnRun) {
  const SaverSettings read = ReadSaverValues({});
  EXPECT_EQ(read.edition, AllEditions().front());
  EXPECT_TRUE(StartingKeys(read).empty());
}

// More starting keys than the type-ahead queue holds (4000 particles from 1.3's 2000 is forty
// +): none is dropped; the rest wait until the demo has taken keys, and go in order.
TEST(SaverStartingKeys, WaitForRoomInTheQueueAndArriveInOrder) {
  // Going from 2000 to 4000 particles with forty + means 50 particles a key. The check after this
  // makes sure that the keys really overfill the queue; otherwise the waiting would go untested.
  const std::vector<KeyText> keys = StartingKeys({&kEdition13, 4000, false, true, 0});
  ASSERT_GT(keys.size(), static_cast<std::size_t>(KeyQueue::kCapacity));
  KeyQueue queue;
  // The caller keeps this count of keys already typed between calls. TypeStartingKeys moves it on
  // by as many as found room, and starts from it the next time.
  std::size_t typed = 0;
  std::vector<KeyText> taken;
  TypeStartingKeys(keys, typed, queue);
  EXPECT_EQ(typed, static_cast<std::size_t>(KeyQueue::kCapacity));
  // Each pass frees one place and refills it, so the queue stays full until the last key is typed
  // and then drains. The loop ends once as many keys are taken as were given, before it would take
  // from an empty queue. The bound of 100 ends the test if keys go missing.
  for (int frame = 0; frame < 100 && taken.size() < keys.size(); ++frame) {
    taken.push_back(TakeKey(queue));  // the demo takes one key a frame
    TypeStartingKeys(keys, typed, queue);
  }
  EXPECT_EQ(typed, keys.size());
  // Comparing the whole lists catches a key that is lost, doubled or out of order.
  EXPECT_EQ(taken, keys);
}

// `wakesAt` is an index into `places`, counted from 0. As the first place is only the start, the
// earliest index that can wake is 1.
struct PointerCase {
  const char* name;
  std::vector<std::pair<int, int>> places;  // where the pointer is seen, the first its start
  int wakesAt;                              // the place that wakes it; -1 for none
};
void PrintTo(const PointerCase& c, std::ostream* os) {
  *os << c.name;
}

class PointerWake : public testing::TestWithParam<PointerCase> {};

// One watch is carried through all the places, since each call depends on what the earlier ones
// recorded. The loop stops at the first wake, so `woke` is the earliest such place and later ones
// are not tried.
TEST_P(PointerWake, OnARealMoveOnly) {
  const PointerCase& c = GetParam();
  PointerWatch watch;
  int woke = -1;
  for (int i = 0; i < int(c.places.size()) && woke < 0; ++i) {
    if (PointerMoved(watch, c.places[i].first, c.places[i].second)) woke = i;
  }
  EXPECT_EQ(woke, c.wakesAt);
}

// A move counts when it is more than 4 pixels from the start on either axis, so 104 from 100 is
// still jitter and 105 wakes. The distance is taken from the start, not from the previous place:
// {104, 96} to {96, 104} is a jump of 8 but stays within 4 of {100, 100}, while a drift of one
// pixel at a time from 10 wakes at 15, index 5.
INSTANTIATE_TEST_SUITE_P(
    Moves, PointerWake,
    testing::Values(
        PointerCase{"FirstPlaceIsTheStart", {{900, 700}}, -1},
        PointerCase{"SamePlaceAgain", {{900, 700}, {900, 700}, {900, 700}}, -1},
        PointerCase{"TwoPixelJitter", {{100, 100}, {102, 100}, {100, 98}, {98, 102}}, -1},
        PointerCase{"JitterAtItsWidest", {{100, 100}, {104, 96}, {96, 104}}, -1},
        PointerCase{"JustPastTheJitterAcross", {{100, 100}, {105, 100}}, 1},
        PointerCase{"JustPastTheJitterDown", {{100, 100}, {100, 95}}, 1},
        PointerCase{"SlowDriftAddsUp", {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10},
                                        {15, 10}},
                    5},
        PointerCase{"RealMove", {{640, 512}, {700, 560}}, 1},
        PointerCase{"FromTheScreensEdge", {{0, 0}, {-3, 0}, {0, 40}}, 2}),
    [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

// The label is already made when the table is built, so the test body only has to compare two
// texts.
struct LabelCase {
  const char* name;
  std::string label;
  const char* want;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class ChoiceLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(ChoiceLabel, AsTheDialogsShowIt) {
  EXPECT_EQ(GetParam().label, GetParam().want);
}

// The number 0 has a wording of its own for both particles and pace. A count lists editions only
// when some cannot hold it, so 1000 stands bare and 2000 names three.
INSTANTIATE_TEST_SUITE_P(
    Labels, ChoiceLabel,
    testing::Values(
        LabelCase{"NumberedEdition", EditionChoiceLabel(kEdition13), "Edition 1.3"},
        LabelCase{"EarlyEdition", EditionChoiceLabel(kEditionEarly), "The early edition"},
        LabelCase{"EditionsOwnCount", ParticleChoiceLabel(0),
                  "The edition's own number of particles"},
        LabelCase{"CountEveryEditionHolds", ParticleChoiceLabel(1000), "1000 particles"},
        LabelCase{"CountSomeEditionsHold", ParticleChoiceLabel(2000),
                  "2000 particles (1.3, 1.2, early)"},
        LabelCase{"DisplayRefresh", PaceChoiceLabel(0), "One frame per display refresh"},
        LabelCase{"ThePeriodsPace", PaceChoiceLabel(70),
                  "70 frames a second (the period's hardware)"},
        LabelCase{"AnotherPace", PaceChoiceLabel(120), "120 frames a second"},
        LabelCase{"Smooth", SmoothChoiceLabel(), "Smooth (sub-pixel) deposit (edition 1.4)"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// Every choice is a value the settings keep: saved and read back, it is still that choice.
TEST(SaverChoices, EachIsKeptAsItIs) {
  // The fields left out of the braces keep their defaults. A choice outside the accepted range
  // would come back as the default and fail here, so this ties the dialogs' lists to the limits of
  // the reader.
  for (int particles : kSaverParticleChoices) {
    EXPECT_EQ(ReadSaverValues(WriteSaverValues({&kEdition13, particles})).particles, particles);
  }
  for (int fps : kSaverPaceChoices) {
    SaverSettings settings;
    settings.fps = fps;
    EXPECT_EQ(ReadSaverValues(WriteSaverValues(settings)).fps, fps);
  }
}

}  // namespace
}  // namespace cascadium
