// SPDX-License-Identifier: MIT
// The XScreenSaver hack's settings: the keys typed at the start that give them, its command
// line, and the settings file its dialog reads, each of whose arguments the hack takes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/xscreensaver/hack_options.h"

namespace cascadium {
namespace {

// The build supplies this path. Both HackSettingsFile tests open it and stop at once if it can't
// be read.
const std::string kHackXml = CASCADIUM_HACK_XML;

// Turns the keys into one character apiece, so a wrong sequence shows in a failure as readable
// text. Tab becomes 'T' because a raw tab would be hard to tell from the Space that stands for
// smooth. Just the first code of a key is looked at.
std::string Typed(const std::vector<KeyText>& keys) {
  std::string text;
  for (const KeyText& key : keys) text += key.chars[0] == kTabCode ? 'T' : char(key.chars[0]);
  return text;
}

// One set of settings and the keys that must come out of it. A particle count of 0 asks for the
// edition's own count and so types nothing.
struct KeysCase {
  const char* name;
  const EditionProfile* edition;
  int particles;
  bool smooth;
  bool overlay;
  std::string keys;  // '+', '-', ' ' (Space) and 'T' (Tab), in the order typed
};
// GoogleTest finds this by its name and argument types, and prints the case's name in place of the
// struct's bytes.
void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class StartingKeysFor : public testing::TestWithParam<KeysCase> {};

TEST_P(StartingKeysFor, TypeTheDemosOwnKeys) {
  const KeysCase& c = GetParam();
  HackOptions options;
  options.edition = c.edition;
  options.particles = c.particles;
  options.smooth = c.smooth;
  options.overlay = c.overlay;
  EXPECT_EQ(Typed(StartingKeys(options)), c.keys);
}

// A '+' or '-' is worth 50 particles. Edition 1.4 starts at 500, so 800 takes (800 - 500) / 50 = 6
// pluses and 50 takes 9 minuses. Between steps the nearest wins: 820 is 6.4 steps and gives 6, 825
// is 6.5 and gives 7, 430 is 1.4 down and gives 1. A count past the edition's top stops there, so
// 4000 gives ten pluses in 1.4, which ends at 1000. The last case fixes the order: count, Space,
// Tab.
INSTANTIATE_TEST_SUITE_P(
    Settings, StartingKeysFor,
    testing::Values(
        KeysCase{"NothingForTheEditionsOwn", &kEdition14, 0, false, false, ""},
        KeysCase{"NothingForTheStartCount", &kEdition14, 500, false, false, ""},
        KeysCase{"SixPlusFor800", &kEdition14, 800, false, false, "++++++"},
        KeysCase{"NineMinusFor50", &kEdition14, 50, false, false, "---------"},
        KeysCase{"FromTheEditionsOwnStart", &kEdition13, 1800, false, false, "----"},
        KeysCase{"NearestStepBelowAHalf", &kEdition14, 820, false, false, "++++++"},
        KeysCase{"NearestStepFromAHalf", &kEdition14, 825, false, false, "+++++++"},
        KeysCase{"NearestStepDownward", &kEdition14, 430, false, false, "-"},
        KeysCase{"NoKeyPastTheEditionsTop", &kEdition14, 4000, false, false, "++++++++++"},
        KeysCase{"UpToALargerEditionsTop", &kEdition12, 4000, false, false, std::string(40, '+')},
        KeysCase{"SpaceForSmooth", &kEdition14, 0, true, false, " "},
        KeysCase{"TabForTheOverlay", &kEdition14, 0, false, true, "T"},
        KeysCase{"CountThenSmoothThenOverlay", &kEdition14, 600, true, true, "++ T"}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

// A text and the id read from it, where nullopt means that the text is refused.
struct WindowIdCase {
  const char* name;
  const char* text;
  std::optional<uint64_t> id;
};
void PrintTo(const WindowIdCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowIdRead : public testing::TestWithParam<WindowIdCase> {};

TEST_P(WindowIdRead, AsXScreenSaverWritesIt) {
  EXPECT_EQ(ReadWindowId(GetParam().text), GetParam().id);
}

// Accepted ids run from 1 to 0x1fffffff, because X keeps the top three bits of an id clear and 0
// means no window. The whole text has to be a number, so "12abc" is refused and not read as 12,
// and hexadecimal needs its 0x. Twenty nines don't fit in 64 bits and must be refused, not wrapped
// round to some other window's id.
INSTANTIATE_TEST_SUITE_P(
    Ids, WindowIdRead,
    testing::Values(WindowIdCase{"Decimal", "12345", 12345},
                    WindowIdCase{"Hexadecimal", "0x3000007", 0x3000007},
                    WindowIdCase{"HexadecimalCapitalX", "0XAbC", 0xABC},
                    WindowIdCase{"LargestXId", "0x1fffffff", 0x1FFFFFFF},
                    WindowIdCase{"PastTheXIds", "0x20000000", std::nullopt},
                    WindowIdCase{"Zero", "0", std::nullopt},
                    WindowIdCase{"Empty", "", std::nullopt},
                    WindowIdCase{"PrefixAlone", "0x", std::nullopt},
                    WindowIdCase{"Negative", "-5", std::nullopt},
                    WindowIdCase{"Signed", "+5", std::nullopt},
                    WindowIdCase{"TrailingText", "12abc", std::nullopt},
                    WindowIdCase{"HexWithoutPrefix", "abc", std::nullopt},
                    WindowIdCase{"Overflow", "99999999999999999999", std::nullopt}),
    [](const testing::TestParamInfo<WindowIdCase>& info) { return std::string(info.param.name); });

// The screensaverWindow field stands for the value of XSCREENSAVER_WINDOW: nullptr when the
// variable is unset, "" when it is set but empty. The table expects the same refusal for both.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  const char* screensaverWindow;
  std::string refusal;  // empty: accepted
};
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class HackCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(HackCommandLine, AcceptsOrRefusesInOneLine) {
  const ParseCase& c = GetParam();
  // The program's name takes place 0, as in a real argv, and is included in the count passed on.
  // The other pointers borrow from the case's strings, which outlive the call.
  std::vector<const char*> argv = {"cascadium-hack"};
  for (const std::string& a : c.args) argv.push_back(a.c_str());
  HackOptions options;
  const OptionsOutcome outcome =
      ParseHackOptions(int(argv.size()), argv.data(), c.screensaverWindow, options);
  // The empty refusal needs its own branch: searching for an empty string succeeds in whatever
  // text it is given, so the check below would pass without proving anything.
  if (c.refusal.empty()) {
    EXPECT_TRUE(outcome.ok) << outcome.error;
  } else {
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(c.refusal), std::string::npos) << outcome.error;
    // The message may not hold a line break, since the hack reports a refusal as a single line.
    EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
  }
}

// The numeric cases sit just outside their ranges: 49 and 4001 around 50 to 4000, 0 and 1001
// around 1 to 1000. The cases about other settings pass --root, so a missing window can't be what
// refuses them.
INSTANTIATE_TEST_SUITE_P(
    Lines, HackCommandLine,
    testing::Values(
        ParseCase{"RootAlone", {"--root"}, nullptr, ""},
        ParseCase{"WindowIdAlone", {"--window-id", "0x400001"}, nullptr, ""},
        ParseCase{"ScreensaverWindowAlone", {}, "0x400001", ""},
        ParseCase{"EverySetting",
                  {"--root", "--edition", "1.3", "--particles", "800", "--smooth", "--overlay",
                   "--fps", "70"},
                  nullptr,
                  ""},
        ParseCase{"NoWindow", {}, nullptr, "no window to draw in"},
        ParseCase{"EmptyScreensaverWindow", {}, "", "no window to draw in"},
        ParseCase{"BadScreensaverWindow", {}, "window", "XSCREENSAVER_WINDOW must be"},
        ParseCase{"BadWindowId", {"--window-id", "x"}, nullptr, "--window-id must be"},
        ParseCase{"UnknownEdition", {"--root", "--edition", "2.0"}, nullptr, "--edition must be"},
        ParseCase{"TooFewParticles",
                  {"--root", "--particles", "49"},
                  nullptr,
                  "--particles must be 50 to 4000"},
        ParseCase{"TooManyParticles",
                  {"--root", "--particles", "4001"},
                  nullptr,
                  "--particles must be 50 to 4000"},
        ParseCase{"NoFps", {"--root", "--fps", "0"}, nullptr, "--fps must be 1 to 1000"},
        ParseCase{"TooFastFps", {"--root", "--fps", "1001"}, nullptr, "--fps must be 1 to 1000"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The window id given wins over XScreenSaver's, as XScreenSaver's own hacks take them.
TEST(HackCommandLineWindow, WindowIdWinsOverScreensaverWindow) {
  // The two ids differ, 77 on the command line and 0x99 (153) from XScreenSaver, so the result
  // tells which one was taken.
  const char* argv[] = {"cascadium-hack", "--window-id", "77"};
  HackOptions options;
  ASSERT_TRUE(ParseHackOptions(3, argv, "0x99", options).ok);
  EXPECT_EQ(options.windowId, std::optional<uint64_t>(77));
  const char* plain[] = {"cascadium-hack", "--root"};
  // A fresh set of options, so the 77 of the first parse can't linger and hide a variable that was
  // never read.
  HackOptions fromEnvironment;
  ASSERT_TRUE(ParseHackOptions(2, plain, "0x99", fromEnvironment).ok);
  EXPECT_EQ(fromEnvironment.windowId, std::optional<uint64_t>(0x99));
}

// Every setting the dialog offers is one the hack takes.
TEST(HackSettingsFile, EveryArgumentItGivesIsAccepted) {
  std::ifstream file(kHackXml);
  ASSERT_TRUE(file) << kHackXml;
  const std::string xml((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(xml.find("<screensaver name=\"cascadium-hack\""), std::string::npos);
  std::vector<std::string> args;
  // The two searches don't overlap: "arg-set=" has a hyphen where "arg=" has its equals sign, so
  // an argument isn't gathered twice.
  for (const std::string attribute : {"arg-set=\"", "arg=\""}) {
    for (std::size_t at = xml.find(attribute); at != std::string::npos;
         at = xml.find(attribute, at + 1)) {
      // The value runs from just after the opening quote up to the next quote.
      const std::size_t from = at + attribute.size();
      args.push_back(xml.substr(from, xml.find('"', from) - from));
    }
  }
  // Without a least number, a file whose attributes were spelt differently would give an empty
  // list, and the loop below would pass having tried nothing.
  ASSERT_GE(args.size(), 15u);
  for (const std::string& arg : args) {
    // With --root there is a window to draw in, so a refusal can come only from the setting under
    // test.
    std::vector<std::string> words = {"cascadium-hack", "--root"};
    std::istringstream split(arg);
    // A setting may hold several words: "--particles 800" has to reach the parser as two
    // arguments, as it would from a command line.
    for (std::string word; split >> word;) words.push_back(word);
    // The pointers are taken once the list of words is complete. Adding a word later could move
    // the strings and leave pointers to freed memory.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    HackOptions options;
    const OptionsOutcome outcome =
        ParseHackOptions(int(argv.size()), argv.data(), nullptr, options);
    EXPECT_TRUE(outcome.ok) << arg << ": " << outcome.error;
  }
}

// XScreenSaver's dialog offers the choices the .scr's dialog does, under the same names.
TEST(HackSettingsFile, OffersTheScreensaversChoices) {
  std::ifstream file(kHackXml);
  ASSERT_TRUE(file) << kHackXml;
  const std::string xml((std::istreambuf_iterator<char>(file)), {});
  // Finds the choice by its label and reads on to the end of that tag, so the argument has to
  // stand after the label within the same element. The result carries its own message, naming the
  // label and what was found.
  auto offered = [&](const std::string& label, const std::string& argument) {
    const std::size_t at = xml.find("_label=\"" + label + "\"");
    if (at == std::string::npos) return testing::AssertionFailure() << "no choice " << label;
    const std::string rest = xml.substr(at, xml.find('>', at) - at);
    // An empty argument means the default choice, which must have no arg-set at all. Otherwise the
    // whole quoted value is sought: with the closing quote included, "--particles 50" doesn't
    // match "--particles 500".
    if (argument.empty() ? rest.find("arg-set") != std::string::npos
                         : rest.find("arg-set=\"" + argument + "\"") == std::string::npos) {
      return testing::AssertionFailure() << label << " gives " << rest;
    }
    return testing::AssertionSuccess();
  };
  // The choice 0 leaves the count to the edition, so its entry must give no argument. The same
  // holds for a pace of 0 below.
  for (int particles : kSaverParticleChoices) {
    EXPECT_TRUE(offered(ParticleChoiceLabel(particles),
                        particles == 0 ? "" : "--particles " + std::to_string(particles)));
  }
  for (int fps : kSaverPaceChoices) {
    EXPECT_TRUE(offered(PaceChoiceLabel(fps), fps == 0 ? "" : "--fps " + std::to_string(fps)));
  }
  // The first edition in the list is the one the hack runs when none is named, so its entry gives
  // no argument.
  for (const EditionProfile* edition : AllEditions()) {
    const std::string name(edition->name);
    EXPECT_TRUE(offered(EditionChoiceLabel(*edition),
                        edition == AllEditions().front() ? "" : "--edition " + name));
  }
  EXPECT_TRUE(offered(SmoothChoiceLabel(), "--smooth"));
}

}  // namespace
}  // namespace cascadium
