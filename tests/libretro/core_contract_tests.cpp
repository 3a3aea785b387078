// SPDX-License-Identifier: MIT
// The core through its C interface, as a frontend meets it: pictures against the scripted runs
// the capture tool makes, save states, keys, the RetroPad and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "kit/headless/headless_demo.h"
#include "kit/present/text_picture.h"
#include "kit/state/run_state.h"
#include "tests/libretro/test_frontend.h"
#ifdef CASCADIUM_CAPTURE_PATH
#include "tests/spawn.h"
#endif

namespace cascadium {
namespace {

constexpr uint64_t kFrameNanos = 14'268'123;  // one refresh of the VGA mode
constexpr uint32_t kNoon = 12u * 360'000u;

// A screen seen through its palette, each 6-bit component widened to 8 bits.
std::vector<uint32_t> Xrgb(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& dac) {
  std::vector<uint32_t> out;
  for (uint8_t index : screen) {
    uint32_t word = 0xFF000000u;
    for (int c = 0; c < 3; ++c) word |= uint32_t(dac[index * 3 + c] * 255 / 63) << (16 - 8 * c);
    out.push_back(word);
  }
  return out;
}

std::vector<uint32_t> Xrgb(const Display& display) {
  std::vector<uint8_t> screen(display.pixels.begin(), display.pixels.end());
  std::vector<uint8_t> dac;
  for (const Rgb& c : display.dac.entries) dac.insert(dac.end(), c.begin(), c.end());
  return Xrgb(screen, dac);
}

// The run a state holds.
RunSnapshot Snapshot(const std::vector<uint8_t>& state, const EditionProfile& edition) {
  RunSnapshot snapshot;
  const std::string error = ReadRunState(
      std::span(state).first(RunStateSize(edition)), nullptr, snapshot);
  EXPECT_EQ(error, "");
  return snapshot;
}

struct Typed {
  int64_t frame;  // the frame whose poll reads it
  unsigned keycode;
  uint32_t character;
  uint16_t modifiers;
  KeyText key;  // what the scripted run is given
};

struct PictureCase {
  const char* name;
  const EditionProfile* edition;
  int frames;
  std::vector<Typed> keys;
};

class CorePictures : public testing::TestWithParam<PictureCase> {};

// The core's frames are the scripted host's for the same clock, frame time and keys.
TEST_P(CorePictures, EqualTheScriptedRunFrameByFrame) {
  const PictureCase& c = GetParam();
  std::vector<ScriptedKey> script;
  for (const Typed& t : c.keys) script.push_back({t.frame, t.key});
  HeadlessDemo expected(*c.edition, kNoon, kFrameNanos, script);
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_edition", std::string(c.edition->name)},
                              {"cascadium_clock", "12:00"}}));
  for (int frame = 1; frame <= c.frames; ++frame) {
    for (const Typed& t : c.keys) {
      if (t.frame == frame) frontend.Key(true, t.keycode, t.character, t.modifiers);
    }
    frontend.Frames(1);
    expected.Frame();
    ASSERT_EQ(frontend.width, 320u);
    ASSERT_EQ(frontend.picture, Xrgb(expected.demo->platform.display)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CorePictures,
    testing::Values(
        PictureCase{"Edition14Quiet", &kEdition14, 40, {}},
        PictureCase{"Edition13Quiet", &kEdition13, 30, {}},
        PictureCase{"Edition12Quiet", &kEdition12, 30, {}},
        PictureCase{"EarlyQuiet", &kEditionEarly, 30, {}},
        PictureCase{"Edition14OverlayPlusSmooth",
                    &kEdition14,
                    60,
                    {{3, RETROK_TAB, 9, 0, OrdinaryKey(kTabCode)},
                     {10, RETROK_EQUALS, '+', RETROKMOD_SHIFT, OrdinaryKey(kPlusCode)},
                     {20, RETROK_SPACE, ' ', 0, OrdinaryKey(kSpaceCode)},
                     {30, RETROK_MINUS, '-', 0, OrdinaryKey(kMinusCode)},
                     {31, RETROK_MINUS, '-', 0, OrdinaryKey(kMinusCode)}}},
        PictureCase{"Edition13Overlay",
                    &kEdition13,
                    40,
                    {{2, RETROK_TAB, 0, 0, OrdinaryKey(kTabCode)},
                     {5, RETROK_KP_PLUS, '+', 0, OrdinaryKey(kPlusCode)}}}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// Frames the frontend will not show are run but not drawn; the next frame shown is the
// scripted run's all the same, whatever changed meanwhile (the overlay, a load).
TEST(CorePictures, FramesNotShownLeaveTheNextPictureRight) {
  HeadlessDemo expected(kEdition14, kNoon, kFrameNanos, {{4, OrdinaryKey(kTabCode)}});
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_clock", "12:00"}}));
  const std::vector<bool> shown = {true, true, false, false, false, true, false, true, true};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i == 3) frontend.Key(true, RETROK_TAB, 9);
    frontend.videoEnabled = shown[i];
    frontend.Frames(1);
    expected.Frame();
    if (shown[i]) {
      ASSERT_EQ(frontend.picture, Xrgb(expected.demo->platform.display)) << "frame " << i + 1;
    }
  }
  const std::vector<uint8_t> state = frontend.Save();
  const std::vector<uint32_t> ninth = frontend.picture;
  frontend.Frames(30);
  ASSERT_TRUE(frontend.Load(state));
  frontend.videoEnabled = false;
  frontend.Frames(1);
  ASSERT_TRUE(frontend.Load(state));
  frontend.videoEnabled = true;
  frontend.Frames(1);
  expected.Frame();
  EXPECT_EQ(frontend.picture, Xrgb(expected.demo->platform.display));
}

// Between loads a frame converts only the pixels the demo can have drawn: the flow window and
// the overlay's rows. Every frame of a run whose overlay is shown, changes its count, is erased
// and shown again equals the whole screen through the palette, in every edition (their windows
// and overlays stand in different columns).
class OverlayPictures : public testing::TestWithParam<const EditionProfile*> {};

TEST_P(OverlayPictures, EveryFrameIsTheWholeScreen) {
  const EditionProfile& edition = *GetParam();
  struct Press {
    int frame;
    unsigned keycode;
    uint32_t character;
    int code;
  };
  const std::vector<Press> presses = {{3, RETROK_TAB, 9, kTabCode},
                                      {6, RETROK_KP_PLUS, '+', kPlusCode},
                                      {9, RETROK_TAB, 9, kTabCode},
                                      {12, RETROK_TAB, 9, kTabCode},
                                      {14, RETROK_KP_MINUS, '-', kMinusCode},
                                      {17, RETROK_TAB, 9, kTabCode}};
  std::vector<ScriptedKey> script;
  for (const Press& press : presses) script.push_back({press.frame, OrdinaryKey(press.code)});
  HeadlessDemo expected(edition, kNoon, kFrameNanos, script);
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_clock", "12:00"},
                              {"cascadium_edition", std::string(edition.name)}}));
  for (int frame = 1; frame <= 20; ++frame) {
    for (const Press& press : presses) {
      if (press.frame == frame) frontend.Key(true, press.keycode, press.character);
    }
    frontend.Frames(1);
    expected.Frame();
    ASSERT_EQ(frontend.picture, Xrgb(expected.demo->platform.display)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, OverlayPictures, testing::ValuesIn(AllEditions()),
                         [](const testing::TestParamInfo<const EditionProfile*>& info) {
                           std::string name(info.param->name);
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

#ifdef CASCADIUM_CAPTURE_PATH
// The capture tool itself, for one run with keys: its screen and palette dumps after the
// palette is applied are the core's last picture.
TEST(CorePictures, EqualTheCaptureToolsDumps) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cascadium-retro-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const ToolResult result = RunTool(
      {"--clock", "43200", "--frames", "80", "--frame-time", "0.014268123", "--keys",
       "5:tab,12:+,40:space", "--dump-screen", (dir / "screen").string(), "--dump-palette",
       (dir / "palette").string()},
      dir / "errors");
  ASSERT_EQ(result.status, 0) << result.errors;
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<uint32_t> expected = Xrgb(read(dir / "screen"), read(dir / "palette"));
  std::filesystem::remove_all(dir);

  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_clock", "12:00"}}));
  for (int frame = 1; frame <= 80; ++frame) {
    if (frame == 5) frontend.Key(true, RETROK_TAB, 9);
    if (frame == 12) frontend.Key(true, RETROK_KP_PLUS, '+');
    if (frame == 40) frontend.Key(true, RETROK_SPACE, ' ');
    frontend.Frames(1);
  }
  EXPECT_EQ(frontend.picture, expected);
}
#endif

class CoreStates : public testing::TestWithParam<const EditionProfile*> {};

// Save, 50 frames, load, the same 50 frames: the same picture and the same state.
TEST_P(CoreStates, SaveRunLoadRunGivesTheSameRun) {
  const EditionProfile& edition = *GetParam();
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_edition", std::string(edition.name)}}));
  frontend.Frames(20);
  const std::vector<uint8_t> saved = frontend.Save();
  ASSERT_EQ(saved.size(), frontend.serialize_size());
  frontend.Key(true, RETROK_TAB, 9);
  frontend.Frames(50);
  const std::vector<uint32_t> first = frontend.picture;
  const std::vector<uint8_t> after = frontend.Save();
  ASSERT_TRUE(frontend.Load(saved));
  frontend.Key(true, RETROK_TAB, 9);
  frontend.Frames(50);
  EXPECT_EQ(frontend.picture, first);
  EXPECT_EQ(frontend.Save(), after);
  EXPECT_EQ(Snapshot(after, edition).run.frameCount, 70);
}

// A state of another edition is refused, and the run goes on as if it had never been offered.
TEST_P(CoreStates, RefuseAStateOfAnotherEdition) {
  const EditionProfile& edition = *GetParam();
  for (const EditionProfile* other : AllEditions()) {
    if (other == &edition) continue;
    TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
    ASSERT_TRUE(frontend.Start({{"cascadium_edition", std::string(other->name)}}));
    frontend.Frames(5);
    const std::vector<uint8_t> foreign = frontend.Save();
    frontend.SetOption("cascadium_edition", std::string(edition.name));
    frontend.Frames(7);
    const std::vector<uint8_t> before = frontend.Save();
    ASSERT_EQ(Snapshot(before, edition).edition, &edition);
    EXPECT_FALSE(frontend.Load(foreign)) << other->name;
    EXPECT_EQ(frontend.Save(), before) << other->name;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, CoreStates, testing::ValuesIn(AllEditions()),
                         [](const testing::TestParamInfo<const EditionProfile*>& info) {
                           std::string name(info.param->name);
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return "Edition_" + name;
                         });

// A damaged state: a byte changed in each part of the block, in the padding after it, in the
// trailer; a held button the pad has no mapping for; a state cut short.
TEST(CoreStates, RefuseADamagedStateAndChangeNothing) {
  // The edition of the smallest block, so that padding follows it.
  const EditionProfile* smallest = AllEditions().front();
  for (const EditionProfile* edition : AllEditions()) {
    if (RunStateSize(*edition) < RunStateSize(*smallest)) smallest = edition;
  }
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_edition", std::string(smallest->name)}}));
  frontend.Frames(9);
  const std::vector<uint8_t> good = frontend.Save();
  frontend.Frames(3);
  const std::vector<uint8_t> before = frontend.Save();
  struct Damage {
    std::string name;
    std::size_t at;
    uint8_t flip;
  };
  std::vector<Damage> damages;
  for (const RunStateSection& section : RunStateSections(*smallest)) {
    damages.push_back({std::string(section.name), section.offset + section.size / 2, 0x5A});
  }
  const std::size_t block = RunStateSize(*smallest);
  ASSERT_LT(block + 4, good.size()) << "the padding case needs a block smaller than the largest";
  damages.push_back({"padding", block, 0x01});
  // The padding is checked eight bytes at a time: its middle and its last byte, just before the
  // trailer, as well as its first.
  damages.push_back({"padding middle", block + (good.size() - 4 - block) / 2, 0x10});
  damages.push_back({"padding last", good.size() - 5, 0x02});
  damages.push_back({"trailer reserved", good.size() - 1, 0x80});
  damages.push_back({"button L held", good.size() - 3, 0x04});  // bit 10, which nothing maps
  for (const Damage& d : damages) {
    std::vector<uint8_t> damaged = good;
    damaged[d.at] ^= d.flip;
    EXPECT_FALSE(frontend.Load(damaged)) << d.name;
    EXPECT_EQ(frontend.Save(), before) << d.name;
  }
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  EXPECT_FALSE(frontend.Load(shorter));
  EXPECT_EQ(frontend.Save(), before);
  EXPECT_TRUE(frontend.Load(good));
}

// Run-ahead runs a frame, goes back and runs it again: the second run is the first.
TEST(CoreStates, AFrameRunTwiceFromOneStateIsTheSame) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  frontend.pad = 1u << RETRO_DEVICE_ID_JOYPAD_A;
  frontend.Frames(4);
  for (int i = 0; i < 10; ++i) {
    const std::vector<uint8_t> state = frontend.Save();
    frontend.pad ^= 1u << RETRO_DEVICE_ID_JOYPAD_A;
    frontend.Frames(2);
    const std::vector<uint32_t> ahead = frontend.picture;
    const std::vector<uint8_t> aheadState = frontend.Save();
    ASSERT_TRUE(frontend.Load(state));
    frontend.Frames(2);
    EXPECT_EQ(frontend.picture, ahead) << i;
    EXPECT_EQ(frontend.Save(), aheadState) << i;
  }
}

// A key typed before a load is read by the frame after it, as run-ahead loads between the
// press and the frame that shows it.
TEST(CoreStates, AKeyTypedBeforeALoadIsReadAfterIt) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  frontend.Frames(3);
  const std::vector<uint8_t> state = frontend.Save();
  frontend.Key(true, RETROK_TAB, 9);
  ASSERT_TRUE(frontend.Load(state));
  frontend.Frames(1);
  EXPECT_EQ(Snapshot(frontend.Save(), kEdition14).run.keyText, OrdinaryKey(kTabCode));
}

// The exit screen has no next frame to save; a state loaded there takes the run back.
TEST(CoreStates, TheExitScreenSavesNothingAndLoadsARunBack) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  frontend.Frames(10);
  const std::vector<uint8_t> saved = frontend.Save();
  const std::vector<uint32_t> tenth = frontend.picture;
  frontend.Key(true, RETROK_ESCAPE, 27);
  frontend.Frames(1);
  ASSERT_EQ(frontend.width, 640u);
  EXPECT_TRUE(frontend.Save().empty());
  ASSERT_TRUE(frontend.Load(saved));
  frontend.Frames(1);
  EXPECT_EQ(frontend.width, 320u);
  EXPECT_EQ(Snapshot(frontend.Save(), kEdition14).run.frameCount, 11);
}

struct KeyCase {
  const char* name;
  bool down;
  unsigned keycode;
  uint32_t character;
  uint16_t modifiers;
  KeyText polled;  // what the next frame's poll reads
};

class CoreKeyboard : public testing::TestWithParam<KeyCase> {};

// Each press types one key of the PC keyboard, by the shared key table, and only one.
TEST_P(CoreKeyboard, TypesThePcKeyOnce) {
  const KeyCase& c = GetParam();
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  frontend.Frames(2);
  frontend.Key(c.down, c.keycode, c.character, c.modifiers);
  frontend.Frames(1);
  RunSnapshot snapshot = Snapshot(frontend.Save(), kEdition14);
  EXPECT_EQ(snapshot.run.keyText, c.polled);
  EXPECT_EQ(snapshot.keys.count, 0) << "a press typed more than one key";
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CoreKeyboard,
    testing::Values(
        KeyCase{"ShiftedEqualsGivesPlus", true, RETROK_EQUALS, '+', RETROKMOD_SHIFT,
                OrdinaryKey(kPlusCode)},
        KeyCase{"KeypadPlus", true, RETROK_KP_PLUS, '+', 0, OrdinaryKey(kPlusCode)},
        KeyCase{"Minus", true, RETROK_MINUS, '-', 0, OrdinaryKey(kMinusCode)},
        KeyCase{"TabWithItsCharacter", true, RETROK_TAB, 9, 0, OrdinaryKey(kTabCode)},
        KeyCase{"TabWithoutCharacter", true, RETROK_TAB, 0, 0, OrdinaryKey(kTabCode)},
        KeyCase{"Space", true, RETROK_SPACE, ' ', 0, OrdinaryKey(kSpaceCode)},
        KeyCase{"ShiftTab", true, RETROK_TAB, 0, RETROKMOD_SHIFT, ExtendedKey(15)},
        KeyCase{"ArrowUp", true, RETROK_UP, 0, 0, ExtendedKey(kExtendedUp)},
        KeyCase{"F1", true, RETROK_F1, 0, 0, ExtendedKey(kExtendedF1)},
        KeyCase{"CtrlA", true, RETROK_a, 'a', RETROKMOD_CTRL, OrdinaryKey(1)},
        KeyCase{"AltA", true, RETROK_a, 'a', RETROKMOD_ALT, ExtendedKey(30)},
        KeyCase{"LetterByItsCharacter", true, RETROK_a, 'A', RETROKMOD_SHIFT, OrdinaryKey('A')},
        KeyCase{"CharacterAlone", true, RETROK_UNKNOWN, 'x', 0, OrdinaryKey('x')},
        KeyCase{"BeyondAsciiTypesNothing", true, RETROK_UNKNOWN, 0xE9, 0, KeyText{}},
        KeyCase{"ReleaseTypesNothing", false, RETROK_TAB, 9, 0, KeyText{}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct PadCase {
  const char* name;
  unsigned id;
  uint8_t code;
};

class CorePad : public testing::TestWithParam<PadCase> {};

// A button types its key once when pressed, not again while held, and again after a release.
TEST_P(CorePad, TypesItsKeyOnEachPress) {
  const PadCase& c = GetParam();
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  frontend.Frames(2);
  const std::vector<KeyText> expected = {OrdinaryKey(c.code), KeyText{}, KeyText{},
                                         OrdinaryKey(c.code)};
  const std::vector<uint16_t> held = {uint16_t(1u << c.id), uint16_t(1u << c.id), 0,
                                      uint16_t(1u << c.id)};
  for (std::size_t i = 0; i < held.size(); ++i) {
    frontend.pad = held[i];
    frontend.Frames(1);
    EXPECT_EQ(Snapshot(frontend.Save(), kEdition14).run.keyText, expected[i]) << "frame " << i;
  }
  const auto described = std::find_if(frontend.descriptors.begin(), frontend.descriptors.end(),
                                       [&](const auto& d) { return d.first == c.id; });
  EXPECT_NE(described, frontend.descriptors.end()) << "the input descriptors leave it out";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, CorePad,
    testing::Values(PadCase{"UpPlus", RETRO_DEVICE_ID_JOYPAD_UP, kPlusCode},
                    PadCase{"APlus", RETRO_DEVICE_ID_JOYPAD_A, kPlusCode},
                    PadCase{"DownMinus", RETRO_DEVICE_ID_JOYPAD_DOWN, kMinusCode},
                    PadCase{"BMinus", RETRO_DEVICE_ID_JOYPAD_B, kMinusCode},
                    PadCase{"XSmooth", RETRO_DEVICE_ID_JOYPAD_X, kSpaceCode},
                    PadCase{"YOverlay", RETRO_DEVICE_ID_JOYPAD_Y, kTabCode},
                    PadCase{"SelectOverlay", RETRO_DEVICE_ID_JOYPAD_SELECT, kTabCode}),
    [](const testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

// Esc, from the keyboard or Start, shows the exit screen at its own geometry; Esc or Start
// again starts a run afresh at the core's geometry.
TEST(CoreExitScreen, ShowsTheTextScreenUntilStartedAfresh) {
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "Start" : "Esc");
    HeadlessDemo expected(kEdition14, kNoon, kFrameNanos, {{6, OrdinaryKey(kEscCode)}});
    expected.Frames(6);
    const TextPicture text = DrawTextScreen(expected.demo->platform.display.text, 1);
    TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
    ASSERT_TRUE(frontend.Start({{"cascadium_clock", "12:00"}}));
    frontend.Frames(5);
    const auto leave = [&] {
      if (pad) {
        frontend.pad = 1u << RETRO_DEVICE_ID_JOYPAD_START;
        frontend.Frames(1);
        frontend.pad = 0;
      } else {
        frontend.Key(true, RETROK_ESCAPE, 27);
        frontend.Frames(1);
      }
    };
    leave();
    ASSERT_EQ(frontend.width, 640u);
    ASSERT_EQ(frontend.height, 400u);
    EXPECT_EQ(frontend.picture, text.xrgb);
    ASSERT_FALSE(frontend.geometries.empty());
    EXPECT_EQ(frontend.geometries.back().base_width, 640u);
    frontend.Frames(3);
    EXPECT_EQ(frontend.picture, text.xrgb) << "other frames leave the exit screen up";
    leave();
    EXPECT_EQ(frontend.width, 320u);
    EXPECT_EQ(frontend.geometries.back().base_width, 320u);
    // The fixed clock starts every run at noon: the fresh run is the first run's first frame.
    HeadlessDemo fresh(kEdition14, kNoon, kFrameNanos);
    fresh.Frame();
    EXPECT_EQ(frontend.picture, Xrgb(fresh.demo->platform.display));
  }
}

TEST(CoreInfo, NoContentXrgbAtTheVgaRefreshAndSilence) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  EXPECT_EQ(frontend.api_version(), unsigned{RETRO_API_VERSION});
  EXPECT_TRUE(frontend.noGame);
  ASSERT_TRUE(frontend.Start());
  EXPECT_EQ(frontend.format, RETRO_PIXEL_FORMAT_XRGB8888);
  retro_system_av_info av{};
  frontend.get_system_av_info(&av);
  EXPECT_EQ(av.geometry.base_width, 320u);
  EXPECT_EQ(av.geometry.base_height, 200u);
  EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
  EXPECT_NEAR(av.timing.fps, 70.0863, 0.0001);
  frontend.Frames(700);
  EXPECT_EQ(frontend.pictures, 700);
  EXPECT_FALSE(frontend.sound);
  // Ten seconds of frames bring ten seconds of silence, to the sample.
  EXPECT_NEAR(static_cast<double>(frontend.audioFrames), av.timing.sample_rate * 700 / av.timing.fps,
              1.0);
}

// The options the core offers, their values from the one list of editions.
TEST(CoreOptions, OfferEveryEditionAndTheStartSettings) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start());
  std::string editions;
  for (const EditionProfile* edition : AllEditions()) {
    editions += (editions.empty() ? "" : "|") + std::string(edition->name);
  }
  const std::string& offered = frontend.offered["cascadium_edition"];
  EXPECT_EQ(offered.substr(offered.find("; ") + 2), editions);
  for (const char* key : {"cascadium_smooth", "cascadium_overlay"}) {
    EXPECT_NE(frontend.offered[key].find("; off|on"), std::string::npos) << key;
  }
  EXPECT_NE(frontend.offered["cascadium_pace"].find("; 1|"), std::string::npos);
  EXPECT_NE(frontend.offered["cascadium_clock"].find("; local|00:00|"), std::string::npos);
}

struct OptionCase {
  const char* name;
  std::map<std::string, std::string> options;
  const EditionProfile* edition;
  int16_t smooth;
  int16_t overlay;
  int64_t framesPerVideoFrame;
  uint32_t start;
};

class CoreOptionEffects : public testing::TestWithParam<OptionCase> {};

TEST_P(CoreOptionEffects, TakeEffectAtStart) {
  const OptionCase& c = GetParam();
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start(c.options));
  frontend.Frames(2);
  const RunSnapshot s = Snapshot(frontend.Save(), *c.edition);
  EXPECT_EQ(s.edition, c.edition);
  EXPECT_EQ(s.run.smoothDeposit, c.smooth);
  EXPECT_EQ(s.run.showOverlay, c.overlay);
  EXPECT_EQ(s.run.frameCount, 2 * c.framesPerVideoFrame);
  EXPECT_EQ(s.clock.startHundredths, c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CoreOptionEffects,
    testing::Values(
        OptionCase{"Defaults", {{"cascadium_clock", "12:00"}}, &kEdition14, 0, 0, 1, kNoon},
        OptionCase{"SmoothAtStart",
                   {{"cascadium_smooth", "on"}, {"cascadium_clock", "00:00"}}, &kEdition14, -1, 0,
                   1, 0},
        OptionCase{"OverlayAtStart",
                   {{"cascadium_edition", "1.3"}, {"cascadium_overlay", "on"},
                    {"cascadium_clock", "23:00"}},
                   &kEdition13, 0,
                   -1, 1, 23u * 360'000u},
        OptionCase{"EditionWithoutSmoothIgnoresIt",
                   {{"cascadium_edition", "early"}, {"cascadium_smooth", "on"},
                    {"cascadium_clock", "12:00"}},
                   &kEditionEarly, 0, 0, 1, kNoon},
        OptionCase{"PaceOfFive",
                   {{"cascadium_pace", "5"}, {"cascadium_clock", "12:00"}}, &kEdition14, 0, 0, 5,
                   kNoon},
        OptionCase{"UnknownValueKeepsTheDefault",
                   {{"cascadium_pace", "7"}, {"cascadium_edition", "2.0"},
                    {"cascadium_clock", "12:00"}},
                   &kEdition14, 0, 0, 1, kNoon}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Changed while running: another edition starts afresh at once; another pace keeps the run, and
// its clock goes on from where it stood.
TEST(CoreOptionEffects, ChangesWhileRunning) {
  TestFrontend frontend(CASCADIUM_LIBRETRO_CORE);
  ASSERT_TRUE(frontend.Start({{"cascadium_clock", "12:00"}}));
  frontend.Frames(700);  // ten seconds
  RunSnapshot s = Snapshot(frontend.Save(), kEdition14);
  const uint32_t tenSeconds = kNoon + 1000;
  EXPECT_EQ(s.clock.startHundredths + ElapsedHundredths(s.clock.frame, s.clock.frameTimeNanos).hundredths,
            tenSeconds);
  frontend.SetOption("cascadium_pace", "10");
  frontend.Frames(70);  // one second more, at ten demo frames a video frame
  s = Snapshot(frontend.Save(), kEdition14);
  EXPECT_EQ(s.run.frameCount, 1400);
  const uint32_t now =
      s.clock.startHundredths + ElapsedHundredths(s.clock.frame, s.clock.frameTimeNanos).hundredths;
  EXPECT_NEAR(static_cast<double>(now), tenSeconds + 100.0, 1.0);
  frontend.SetOption("cascadium_edition", "1.3");
  frontend.Frames(1);
  s = Snapshot(frontend.Save(), kEdition13);
  EXPECT_EQ(s.edition, &kEdition13);
  EXPECT_EQ(s.run.frameCount, 10);
  EXPECT_EQ(s.clock.startHundredths, kNoon) << "the fixed clock starts every run";
}

}  // namespace
}  // namespace cascadium
