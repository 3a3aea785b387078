// The XScreenSaver hack: its settings as the keys typed at the start, its command line, and the
// real program drawing into windows it did not make under Xvfb, started by hand and by the real
// XScreenSaver daemon, and leaving at once, quietly, on SIGTERM.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/xscreensaver/hack_options.h"
#include "kit/present/present.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;
using x11::Screenshot;

const std::string kHack = CASCADIUM_HACK_PATH;
const std::string kHackXml = CASCADIUM_HACK_XML;

// ---- The settings, as keys --------------------------------------------------------------------

std::string Typed(const std::vector<KeyText>& keys) {
  std::string text;
  for (const KeyText& key : keys) text += key.chars[0] == kTabCode ? 'T' : char(key.chars[0]);
  return text;
}

struct KeysCase {
  const char* name;
  const EditionProfile* edition;
  int particles;
  bool smooth;
  bool overlay;
  std::string keys;  // '+', '-', ' ' (Space) and 'T' (Tab), in the order typed
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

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
        KeysCase{"UpToALargerEditionsTop", &kEdition12, 4000, false, false,
                 std::string(40, '+')},
        KeysCase{"SpaceForSmooth", &kEdition14, 0, true, false, " "},
        KeysCase{"TabForTheOverlay", &kEdition14, 0, false, true, "T"},
        KeysCase{"CountThenSmoothThenOverlay", &kEdition14, 600, true, true, "++ T"}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

struct WindowIdCase {
  const char* name;
  const char* text;
  std::optional<uint64_t> id;
};
void PrintTo(const WindowIdCase& c, std::ostream* os) { *os << c.name; }

class WindowIdRead : public testing::TestWithParam<WindowIdCase> {};

TEST_P(WindowIdRead, AsXScreenSaverWritesIt) {
  EXPECT_EQ(ReadWindowId(GetParam().text), GetParam().id);
}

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

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  const char* screensaverWindow;
  std::string refusal;  // empty: accepted
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class HackCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(HackCommandLine, AcceptsOrRefusesInOneLine) {
  const ParseCase& c = GetParam();
  std::vector<const char*> argv = {"cascadium-hack"};
  for (const std::string& a : c.args) argv.push_back(a.c_str());
  HackOptions options;
  const OptionsOutcome outcome =
      ParseHackOptions(int(argv.size()), argv.data(), c.screensaverWindow, options);
  if (c.refusal.empty()) {
    EXPECT_TRUE(outcome.ok) << outcome.error;
  } else {
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(c.refusal), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HackCommandLine,
    testing::Values(
        ParseCase{"RootAlone", {"--root"}, nullptr, ""},
        ParseCase{"WindowIdAlone", {"--window-id", "0x400001"}, nullptr, ""},
        ParseCase{"ScreensaverWindowAlone", {}, "0x400001", ""},
        ParseCase{"EverySetting",
                  {"--root", "--edition", "1.3", "--particles", "800", "--smooth", "--overlay",
                   "--fps", "70"},
                  nullptr, ""},
        ParseCase{"NoWindow", {}, nullptr, "no window to draw in"},
        ParseCase{"EmptyScreensaverWindow", {}, "", "no window to draw in"},
        ParseCase{"BadScreensaverWindow", {}, "window", "XSCREENSAVER_WINDOW must be"},
        ParseCase{"BadWindowId", {"--window-id", "x"}, nullptr, "--window-id must be"},
        ParseCase{"UnknownEdition", {"--root", "--edition", "2.0"}, nullptr, "--edition must be"},
        ParseCase{"TooFewParticles", {"--root", "--particles", "49"}, nullptr,
                  "--particles must be 50 to 4000"},
        ParseCase{"TooManyParticles", {"--root", "--particles", "4001"}, nullptr,
                  "--particles must be 50 to 4000"},
        ParseCase{"NoFps", {"--root", "--fps", "0"}, nullptr, "--fps must be 1 to 1000"},
        ParseCase{"TooFastFps", {"--root", "--fps", "1001"}, nullptr, "--fps must be 1 to 1000"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The window id given wins over XScreenSaver's, as XScreenSaver's own hacks take them.
TEST(HackCommandLineWindow, WindowIdWinsOverScreensaverWindow) {
  const char* argv[] = {"cascadium-hack", "--window-id", "77"};
  HackOptions options;
  ASSERT_TRUE(ParseHackOptions(3, argv, "0x99", options).ok);
  EXPECT_EQ(options.windowId, std::optional<uint64_t>(77));
  const char* plain[] = {"cascadium-hack", "--root"};
  HackOptions fromEnvironment;
  ASSERT_TRUE(ParseHackOptions(2, plain, "0x99", fromEnvironment).ok);
  EXPECT_EQ(fromEnvironment.windowId, std::optional<uint64_t>(0x99));
}

// ---- The real program under Xvfb --------------------------------------------------------------

struct Area {
  int left, top, right, bottom;  // source pixels, inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Area kFlowWindow{181, 25, 252, 176};  // new every frame, from the clock's seed
constexpr Area kRateLine{0, 168, 179, 175};     // the frame rate differs run by run

// Compares the picture at the centre of every source pixel whose neighbours all share its
// colour (where no blending can reach) with the model, and the bars with black. Empty on a
// match; otherwise the first differences.
std::string Mismatches(const Screenshot& shot, const Display& model) {
  if (shot.width == 0) return "no screenshot";
  const PictureRect at = FitDisplayShape(shot.width, shot.height);
  std::ostringstream report;
  int wrong = 0;
  int checked = 0;
  for (int y = 1; y < kScreenHeight - 1; ++y) {
    for (int x = 1; x < kScreenWidth - 1; ++x) {
      if (kFlowWindow.Holds(x, y) || kRateLine.Holds(x, y)) continue;
      const uint32_t want = ModelColour(model, x, y);
      bool plain = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) plain = plain && ModelColour(model, x + dx, y + dy) == want;
      }
      if (!plain) continue;
      const int wx = at.x + int((x + 0.5) * at.width / kScreenWidth);
      const int wy = at.y + int((y + 0.5) * at.height / kScreenHeight);
      ++checked;
      if (shot.At(wx, wy) != want && ++wrong <= 4) {
        report << " (" << x << ", " << y << ") shows " << std::hex << shot.At(wx, wy) << " for "
               << want << std::dec << ";";
      }
    }
  }
  for (const auto& [wx, wy] : {std::pair{0, 0}, std::pair{shot.width - 1, shot.height - 1}}) {
    const bool bar = wx < at.x || wy < at.y || wx >= at.x + at.width || wy >= at.y + at.height;
    if (bar && shot.At(wx, wy) != 0 && ++wrong <= 4) report << " the bar is not black;";
  }
  if (checked < 20000) return "too little compared";
  return wrong == 0 ? std::string() : std::to_string(wrong) + " differ:" + report.str();
}

std::string AwaitPicture(x11::VirtualScreen& screen, Window window, const Display& model) {
  const auto deadline = x11::Clock::now() + kPatience;
  for (;;) {
    std::string mismatch = Mismatches(screen.Take(window), model);
    if (mismatch.empty() || x11::Clock::now() > deadline) return mismatch;
    x11::Pause(milliseconds(50));
  }
}

Window MakeWindow(::Display* x, int width, int height) {
  const Window root = DefaultRootWindow(x);
  const Window window = XCreateSimpleWindow(x, root, 0, 0, unsigned(width), unsigned(height), 0,
                                            0, WhitePixel(x, DefaultScreen(x)));
  XMapWindow(x, window);
  XSync(x, False);
  return window;
}

std::string Hex(Window window) {
  std::ostringstream s;
  s << "0x" << std::hex << window;
  return s.str();
}

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class HackProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!screen_.Start(milliseconds(10000))) GTEST_SKIP() << x11::kNoVirtualScreen;
    folder_ = std::filesystem::temp_directory_path() /
              ("cascadium-hack-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  bool Start(x11::Child& hack, std::vector<std::string> args,
             std::initializer_list<std::string> extra = {}) {
    args.insert(args.begin(), kHack);
    std::vector<std::string> env = x11::Environment({"DISPLAY", "XSCREENSAVER_WINDOW"}, extra);
    env.push_back("DISPLAY=" + screen_.Name());
    // The hack starts in its folder, where anything it wrote would show.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    const bool started = hack.Start(args, env);
    std::filesystem::current_path(before);
    return started;
  }

  // SIGTERM, as XScreenSaver sends: the hack leaves with status 0, printing and writing nothing.
  void ExpectQuietEnd(x11::Child& hack) {
    hack.Signal(SIGTERM);
    const auto asked = x11::Clock::now();
    ASSERT_TRUE(hack.Finish(kPatience)) << "still running after SIGTERM";
    std::printf("[ figures ] the hack ended %lld ms after SIGTERM\n",
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(
                                           x11::Clock::now() - asked)
                                           .count()));
    EXPECT_EQ(hack.ExitStatus(), 0) << hack.Describe();
    EXPECT_EQ(hack.out, "");
    EXPECT_EQ(hack.err, "");
    EXPECT_TRUE(FilesIn(folder_).empty()) << "the hack wrote a file";
  }

  x11::VirtualScreen screen_;
  std::filesystem::path folder_;
};

struct WindowCase {
  const char* name;
  int width, height;
  bool byEnvironment;  // XSCREENSAVER_WINDOW rather than --window-id
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class HackInWindow : public HackProgram, public testing::WithParamInterface<WindowCase> {};

TEST_P(HackInWindow, DrawsTheScreenInTheDisplaysShapeAndLeavesQuietlyOnSigterm) {
  const WindowCase& c = GetParam();
  const Window window = MakeWindow(screen_.Connection(), c.width, c.height);
  x11::Child hack;
  ASSERT_TRUE(c.byEnvironment ? Start(hack, {}, {"XSCREENSAVER_WINDOW=" + Hex(window)})
                              : Start(hack, {"--window-id", Hex(window)}))
      << x11::kNoProgramStart;
  EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  ExpectQuietEnd(hack);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, HackInWindow,
    testing::Values(WindowCase{"Wide", 900, 480, false}, WindowCase{"Tall", 400, 700, false},
                    WindowCase{"FourByThree", 640, 480, false},
                    WindowCase{"FromXScreenSaversVariable", 800, 600, true}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(HackProgram, DrawsOnTheRootWindow) {
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--root"})) << x11::kNoProgramStart;
  EXPECT_EQ(AwaitPicture(screen_, DefaultRootWindow(screen_.Connection()), ModelScreen()), "");
  ExpectQuietEnd(hack);
}

// The count the overlay prints is the count the settings asked for, reached by the keys typed.
struct CountCase {
  const char* name;
  std::vector<std::string> args;
  int count;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class HackSettingShown : public HackProgram, public testing::WithParamInterface<CountCase> {};

TEST_P(HackSettingShown, InTheOverlaysCount) {
  const Window window = MakeWindow(screen_.Connection(), 640, 480);
  x11::Child hack;
  std::vector<std::string> args = {"--window-id", Hex(window), "--overlay"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ASSERT_TRUE(Start(hack, args)) << x11::kNoProgramStart;
  EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen(GetParam().count)), "");
  ExpectQuietEnd(hack);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HackSettingShown,
    testing::Values(CountCase{"TheEditionsOwn", {}, 500},
                    CountCase{"EightHundred", {"--particles", "800"}, 800},
                    CountCase{"Fifty", {"--particles", "50"}, 50},
                    CountCase{"NoMoreThanTheEditionHolds", {"--particles", "4000"}, 1000}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(HackProgram, FollowsTheWindowThroughResizesAndUnmapping) {
  ::Display* x = screen_.Connection();
  const Window window = MakeWindow(x, 640, 480);
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--window-id", Hex(window)})) << x11::kNoProgramStart;
  ASSERT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  for (const auto& [width, height] : {std::pair{1000, 500}, std::pair{330, 900},
                                      std::pair{50, 30}, std::pair{800, 600}}) {
    screen_.Resize(window, width, height);
    screen_.Sync();
    if (width >= 320) {
      EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "") << width << "x" << height;
    }
  }
  // Unmapped, the window's pixels are gone; mapped again, it is drawn whole.
  XUnmapWindow(x, window);
  XSync(x, False);
  x11::Pause(milliseconds(200));
  XMapWindow(x, window);
  XSync(x, False);
  EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "") << "after mapping again";
  ASSERT_TRUE(hack.Running());
  ExpectQuietEnd(hack);
}

TEST_F(HackProgram, EndsQuietlyWhenItsWindowIsDestroyed) {
  ::Display* x = screen_.Connection();
  const Window window = MakeWindow(x, 640, 480);
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--window-id", Hex(window)})) << x11::kNoProgramStart;
  ASSERT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  XDestroyWindow(x, window);
  XSync(x, False);
  ASSERT_TRUE(hack.Finish(kPatience)) << "still running without its window";
  EXPECT_EQ(hack.ExitStatus(), 0) << hack.Describe();
  EXPECT_EQ(hack.err, "");
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;
  int status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class HackRefusal : public HackProgram, public testing::WithParamInterface<RefusalCase> {};

TEST_P(HackRefusal, SaysWhyInOneLine) {
  x11::Child hack;
  ASSERT_TRUE(Start(hack, GetParam().args)) << x11::kNoProgramStart;
  ASSERT_TRUE(hack.Finish(kPatience));
  EXPECT_EQ(hack.ExitStatus(), GetParam().status);
  EXPECT_EQ(hack.err, "cascadium-hack: " + GetParam().line + "\n");
  EXPECT_EQ(hack.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, HackRefusal,
    testing::Values(RefusalCase{"NoSuchWindow", {"--window-id", "0x1fffff0"},
                                "no window 0x1fffff0 on the display", 1},
                    RefusalCase{"NoWindowGiven", {},
                                "no window to draw in: give --window-id ID or --root, or let "
                                "XScreenSaver start it (see cascadium-hack --help)",
                                2}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- The real XScreenSaver --------------------------------------------------------------------

constexpr uid_t kNobody = 65534;

// Whether a process runs (not a zombie) whose command line starts with the hack.
bool HackRunning() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first != kHack) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z') {
      return true;
    }
  }
  return false;
}

class Daemon : public HackProgram {
 protected:
  void SetUp() override {
    HackProgram::SetUp();
    if (IsSkipped()) return;
    if (access("/usr/bin/xscreensaver", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "no /usr/bin/xscreensaver or setpriv (Debian packages xscreensaver and "
                      "util-linux)";
    }
    if (geteuid() != 0 && geteuid() != kNobody) {
      GTEST_SKIP() << "the daemon runs as nobody, which only root can become";
    }
    std::ofstream(folder_ / ".xscreensaver")
        << "mode: one\nselected: 0\ntimeout: 1:00:00\nlock: False\nfade: False\n"
           "unfade: False\nsplash: False\nprograms: " + kHack + " --root\n";
    if (chown(folder_.c_str(), kNobody, kNobody) != 0 ||
        chown((folder_ / ".xscreensaver").c_str(), kNobody, kNobody) != 0) {
      GTEST_SKIP() << "cannot give the daemon's home to nobody";
    }
  }

  // A command as nobody, with the daemon's home and the display.
  std::vector<std::string> AsNobody(std::initializer_list<std::string> command) const {
    std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups", "/usr/bin/env", "-i",
                                     "HOME=" + folder_.string(), "DISPLAY=" + screen_.Name(),
                                     "PATH=/usr/bin:/bin"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }

  bool Command(const std::string& what) {
    return x11::Run(AsNobody({"xscreensaver-command", what}), x11::Environment({}, {}));
  }
};

TEST_F(Daemon, ActivateShowsTheCascadeAndDeactivateEndsTheHack) {
  x11::Child daemon;
  ASSERT_TRUE(daemon.Start(AsNobody({"xscreensaver", "-no-splash"}), x11::Environment({}, {}),
                           x11::Output::kDiscard));
  // The daemon answers commands once it is up.
  const auto deadline = x11::Clock::now() + kPatience;
  bool up = false;
  while (!(up = Command("-version")) && x11::Clock::now() < deadline) {
    x11::Pause(milliseconds(100));
  }
  ASSERT_TRUE(up) << "xscreensaver did not answer";
  const std::vector<std::string> before = FilesIn(folder_);
  ASSERT_TRUE(Command("-activate"));
  EXPECT_EQ(AwaitPicture(screen_, DefaultRootWindow(screen_.Connection()), ModelScreen()), "");
  // The daemon may start the hack again on a window it made anew; one of them runs.
  const auto shown = x11::Clock::now();
  while (!HackRunning() && x11::Clock::now() < shown + kPatience) x11::Pause(milliseconds(10));
  EXPECT_TRUE(HackRunning()) << "no hack running while the screen is blanked";
  ASSERT_TRUE(Command("-deactivate"));
  const auto asked = x11::Clock::now();
  while (HackRunning() && x11::Clock::now() < asked + kPatience) x11::Pause(milliseconds(10));
  EXPECT_FALSE(HackRunning()) << "the hack outlived -deactivate";
  std::printf("[ figures ] the hack was gone %lld ms after -deactivate\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(x11::Clock::now() - asked).count()));
  EXPECT_EQ(FilesIn(folder_), before) << "a file was written in the daemon's home";
  daemon.Signal(SIGTERM);
  if (!daemon.Finish(milliseconds(5000))) daemon.Kill();
}

// Every setting the dialog offers is one the hack takes.
TEST(HackSettingsFile, EveryArgumentItGivesIsAccepted) {
  std::ifstream file(kHackXml);
  ASSERT_TRUE(file) << kHackXml;
  const std::string xml((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(xml.find("<screensaver name=\"cascadium-hack\""), std::string::npos);
  std::vector<std::string> args;
  for (const std::string attribute : {"arg-set=\"", "arg=\""}) {
    for (std::size_t at = xml.find(attribute); at != std::string::npos;
         at = xml.find(attribute, at + 1)) {
      const std::size_t from = at + attribute.size();
      args.push_back(xml.substr(from, xml.find('"', from) - from));
    }
  }
  ASSERT_GE(args.size(), 15u);
  for (const std::string& arg : args) {
    std::vector<std::string> words = {"cascadium-hack", "--root"};
    std::istringstream split(arg);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    HackOptions options;
    const OptionsOutcome outcome = ParseHackOptions(int(argv.size()), argv.data(), nullptr, options);
    EXPECT_TRUE(outcome.ok) << arg << ": " << outcome.error;
  }
}

}  // namespace
}  // namespace cascadium
