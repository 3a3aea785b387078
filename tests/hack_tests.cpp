// SPDX-License-Identifier: MIT
// The real XScreenSaver hack under Xvfb: drawing into windows it did not make, started by hand
// and by the real XScreenSaver daemon, following the window's size, and leaving at once,
// quietly, on SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/present/present.h"
#include "tests/scratch_dir.h"
#include "tests/window_model.h"
#include "tests/x11_session.h"

namespace cascadium {
namespace {

using std::chrono::milliseconds;
using x11::Screenshot;

// Used both to start the hack and, in HackRunning, to recognise it among the machine's processes,
// so the two must be the same path.
const std::string kHack = CASCADIUM_HACK_PATH;

struct Area {
  int left, top, right, bottom;  // source pixels, inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// The flow window, new every frame from the clock's seed, inside the frame at the edition's place.
Area FlowWindowOf(const EditionProfile& edition) {
  // Both edges belong to the area, so it spans 72 columns (1 to 72 past the edition's left edge)
  // and 152 rows (25 to 176).
  return {edition.windowLeft + 1, 25, edition.windowLeft + 72, 176};
}
constexpr Area kRateLine{0, 168, 179, 175};  // the frame rate differs run by run

// Compares the picture at the centre of every source pixel whose neighbours all share its
// colour (where no blending can reach) with the model, and the bars with black. Empty on a
// match; otherwise the first differences.
std::string Mismatches(const Screenshot& shot, const Display& model,
                       const EditionProfile& edition) {
  const Area flowWindow = FlowWindowOf(edition);
  // An empty screenshot counts as a mismatch, so AwaitPicture goes on trying. It has to be caught
  // before the size is used to place the picture.
  if (shot.width == 0) return "no screenshot";
  const PictureRect at = FitDisplayShape(shot.width, shot.height);
  std::ostringstream report;
  int wrong = 0;
  int checked = 0;
  // The outermost source pixels are left out because the test of neighbours below reads one pixel
  // further in each direction.
  for (int y = 1; y < kScreenHeight - 1; ++y) {
    for (int x = 1; x < kScreenWidth - 1; ++x) {
      if (flowWindow.Holds(x, y) || kRateLine.Holds(x, y)) continue;
      const uint32_t want = ModelColour(model, x, y);
      bool plain = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
          plain = plain && ModelColour(model, x + dx, y + dy) == want;
      }
      if (!plain) continue;
      // Adding a half aims at the middle of the scaled pixel. In a picture twice as wide as the
      // source, column 10 covers 20 and 21, and 10.5 * 2 = 21 falls inside it, clear of the
      // neighbour's edge.
      const int wx = at.x + int((x + 0.5) * at.width / kScreenWidth);
      const int wy = at.y + int((y + 0.5) * at.height / kScreenHeight);
      ++checked;
      // The count rises for each wrong pixel, but just the first four are described, which keeps a
      // wholly wrong picture from flooding the report.
      if (shot.At(wx, wy) != want && ++wrong <= 4) {
        report << " (" << x << ", " << y << ") shows " << std::hex << shot.At(wx, wy) << " for "
               << want << std::dec << ";";
      }
    }
  }
  // Two opposite corners are enough: bars at the left and right or at the top and bottom both take
  // in one of them. If the picture fills the window, neither corner is outside it and nothing is
  // asked.
  for (const auto& [wx, wy] : {std::pair{0, 0}, std::pair{shot.width - 1, shot.height - 1}}) {
    const bool bar = wx < at.x || wy < at.y || wx >= at.x + at.width || wy >= at.y + at.height;
    if (bar && shot.At(wx, wy) != 0 && ++wrong <= 4) report << " the bar is not black;";
  }
  // Guards against a hollow match. If nearly all pixels were skipped as blended or changing, no
  // difference would be found, so too small a sample is reported as a failure in itself.
  if (checked < 20000) return "too little compared";
  return wrong == 0 ? std::string() : std::to_string(wrong) + " differ:" + report.str();
}

// Takes screenshots until one matches or the patience runs out, and returns the last difference,
// or an empty string on a match. Earlier mismatches don't count, since the hack needs time to
// start and draw. At least one picture is compared, however late it is.
std::string AwaitPicture(x11::VirtualScreen& screen, Window window, const Display& model,
                         const EditionProfile& edition = kEdition14) {
  const auto deadline = x11::Clock::now() + kPatience;
  for (;;) {
    std::string mismatch = Mismatches(screen.Take(window), model, edition);
    if (mismatch.empty() || x11::Clock::now() > deadline) return mismatch;
    x11::Pause(milliseconds(50));
  }
}

// The background is white on purpose: the bars are checked for black, so the hack has to paint
// them and can't pass on what the window already showed.
Window MakeWindow(::Display* x, int width, int height) {
  const Window root = DefaultRootWindow(x);
  const Window window = XCreateSimpleWindow(x, root, 0, 0, unsigned(width), unsigned(height), 0, 0,
                                            WhitePixel(x, DefaultScreen(x)));
  XMapWindow(x, window);
  // The hack is another client of the display. The server must have handled the creation before
  // the id is given away, or the hack could look for a window that doesn't exist yet.
  XSync(x, False);
  return window;
}

// The 0x is needed: the hack refuses hexadecimal digits without it, and an id made up of decimal
// digits alone would be read as a different number.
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
  // A directory is listed in no fixed order. Sorting lets two listings be compared directly, as
  // the daemon's test does before and after.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives a test its own virtual screen and an empty folder to run the hack in. The screen is
// declared first and so is destroyed last, after the folder is gone.
class HackProgram : public testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp here, with no folder made. A derived SetUp goes on after this one
    // returns, and must ask IsSkipped before it uses folder_.
    if (!screen_.Start(milliseconds(10000))) GTEST_SKIP() << x11::kNoVirtualScreen;
    scratch_ = std::make_unique<ScratchDir>("hack");
    folder_ = scratch_->path;
  }

  // Starts the hack on the virtual screen with the given arguments, its own path put in front. The
  // extra entries are how a test passes XSCREENSAVER_WINDOW.
  bool Start(x11::Child& hack, std::vector<std::string> args,
             std::initializer_list<std::string> extra = {}) {
    args.insert(args.begin(), kHack);
    std::vector<std::string> env = x11::Environment({"DISPLAY", "XSCREENSAVER_WINDOW"}, extra);
    env.push_back("DISPLAY=" + screen_.Name());
    // The hack starts in its folder, where anything it wrote would show.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    const bool started = hack.Start(args, env);
    // The working folder belongs to the whole test process, so it is put back at once, whether the
    // start succeeded or not.
    std::filesystem::current_path(before);
    return started;
  }

  // SIGTERM, as XScreenSaver sends: the hack leaves with status 0, printing and writing nothing.
  void ExpectQuietEnd(x11::Child& hack) {
    hack.Signal(SIGTERM);
    const auto asked = x11::Clock::now();
    // An ASSERT leaves just this function, not the test that called it. Here it keeps the exit
    // status and output from being judged while the hack still runs.
    ASSERT_TRUE(hack.Finish(kPatience)) << "still running after SIGTERM";
    std::printf("[ figures ] the hack ended %lld ms after SIGTERM\n",
                static_cast<long long>(
                    std::chrono::duration_cast<milliseconds>(x11::Clock::now() - asked).count()));
    EXPECT_EQ(hack.ExitStatus(), 0) << hack.Describe();
    EXPECT_EQ(hack.out, "");
    EXPECT_EQ(hack.err, "");
    EXPECT_TRUE(FilesIn(folder_).empty()) << "the hack wrote a file";
  }

  x11::VirtualScreen screen_;
  std::unique_ptr<ScratchDir> scratch_;
  std::filesystem::path folder_;
};

// A window's size and the way its id reaches the hack.
struct WindowCase {
  const char* name;
  int width, height;
  bool byEnvironment;  // XSCREENSAVER_WINDOW rather than --window-id
};
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class HackInWindow : public HackProgram, public testing::WithParamInterface<WindowCase> {};

TEST_P(HackInWindow, DrawsTheScreenInTheDisplaysShapeAndLeavesQuietlyOnSigterm) {
  const WindowCase& c = GetParam();
  const Window window = MakeWindow(screen_.Connection(), c.width, c.height);
  x11::Child hack;
  // Through the environment the hack gets no arguments at all, so a right picture proves that the
  // variable alone was enough.
  ASSERT_TRUE(c.byEnvironment ? Start(hack, {}, {"XSCREENSAVER_WINDOW=" + Hex(window)})
                              : Start(hack, {"--window-id", Hex(window)}))
      << x11::kNoProgramStart;
  EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  ExpectQuietEnd(hack);
}

INSTANTIATE_TEST_SUITE_P(Windows, HackInWindow,
                         testing::Values(WindowCase{"Wide", 900, 480, false},
                                         WindowCase{"Tall", 400, 700, false},
                                         WindowCase{"FourByThree", 640, 480, false},
                                         WindowCase{"FromXScreenSaversVariable", 800, 600, true}),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                           return std::string(info.param.name);
                         });

// The root window is there from the start, so nothing is created and no id is passed.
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
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs with the overlay on, since that is where the count can be read off the screen, and compares
// it with a model screen showing the expected count.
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

// The last case is accepted on the command line, whose range reaches 4000, yet the picture must
// show 1000: ten steps of 50 up from 500 bring edition 1.4 to its top.
INSTANTIATE_TEST_SUITE_P(
    Counts, HackSettingShown,
    testing::Values(CountCase{"TheEditionsOwn", {}, 500},
                    CountCase{"EightHundred", {"--particles", "800"}, 800},
                    CountCase{"Fifty", {"--particles", "50"}, 50},
                    CountCase{"NoMoreThanTheEditionHolds", {"--particles", "4000"}, 1000}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Each edition's own picture, from the one program.
class HackEdition : public HackProgram,
                    public testing::WithParamInterface<const EditionProfile*> {};

TEST_P(HackEdition, ShowsTheEditionsScreen) {
  const EditionProfile& edition = *GetParam();
  const Window window = MakeWindow(screen_.Connection(), 800, 600);
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--window-id", Hex(window), "--edition", std::string(edition.name)}))
      << x11::kNoProgramStart;
  // The expected screen comes from the same edition run inside the test without a window. The
  // edition also goes to AwaitPicture, because the flow window left out of the comparison lies at
  // a different place from one edition to another.
  HeadlessDemo model(edition, 0);
  EXPECT_EQ(AwaitPicture(screen_, window, model.demo->platform.display, edition), "");
  ExpectQuietEnd(hack);
}

INSTANTIATE_TEST_SUITE_P(Editions, HackEdition, testing::ValuesIn(AllEditions()),
                         [](const testing::TestParamInfo<const EditionProfile*>& info) {
                           std::string name(info.param->name);
                           // GoogleTest allows letters, digits and underscores in a test's name,
                           // so "1.4" becomes "Edition1_4".
                           std::replace(name.begin(), name.end(), '.', '_');
                           return "Edition" + name;
                         });

TEST_F(HackProgram, FollowsTheWindowThroughResizesAndUnmapping) {
  ::Display* x = screen_.Connection();
  const Window window = MakeWindow(x, 640, 480);
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--window-id", Hex(window)})) << x11::kNoProgramStart;
  ASSERT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  // The sizes go from wide to narrow to tiny and back, with the same hack running throughout.
  for (const auto& [width, height] :
       {std::pair{1000, 500}, std::pair{330, 900}, std::pair{50, 30}, std::pair{800, 600}}) {
    screen_.Resize(window, width, height);
    screen_.Sync();
    // At 50 by 30 many source pixels share one window pixel, so there is nothing exact to compare.
    // That step asks that the hack survive it, which the 800 by 600 picture after it shows.
    if (width >= 320) {
      EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "") << width << "x" << height;
    }
  }
  // Unmapped, the window's pixels are gone; mapped again, it is drawn whole.
  XUnmapWindow(x, window);
  XSync(x, False);
  // Gives the hack time to run on with its window unmapped before it is mapped again.
  x11::Pause(milliseconds(200));
  XMapWindow(x, window);
  XSync(x, False);
  EXPECT_EQ(AwaitPicture(screen_, window, ModelScreen()), "") << "after mapping again";
  // Asked before the signal, so a hack that had already stopped isn't mistaken for one that ended
  // on SIGTERM.
  ASSERT_TRUE(hack.Running());
  ExpectQuietEnd(hack);
}

TEST_F(HackProgram, EndsQuietlyWhenItsWindowIsDestroyed) {
  ::Display* x = screen_.Connection();
  const Window window = MakeWindow(x, 640, 480);
  x11::Child hack;
  ASSERT_TRUE(Start(hack, {"--window-id", Hex(window)})) << x11::kNoProgramStart;
  // The picture has to be up first. Destroying the window sooner would test a hack that finds no
  // window at its start, which is a refusal with status 1.
  ASSERT_EQ(AwaitPicture(screen_, window, ModelScreen()), "");
  XDestroyWindow(x, window);
  XSync(x, False);
  ASSERT_TRUE(hack.Finish(kPatience)) << "still running without its window";
  // Drawing to a destroyed window is an X error, and Xlib's default handler prints it and exits
  // with 1. Status 0 and an empty error output show that the hack doesn't end that way.
  EXPECT_EQ(hack.ExitStatus(), 0) << hack.Describe();
  EXPECT_EQ(hack.err, "");
}

// The expected line leaves out the program's name and the line break, which the test adds.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;
  int status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class HackRefusal : public HackProgram, public testing::WithParamInterface<RefusalCase> {};

TEST_P(HackRefusal, SaysWhyInOneLine) {
  x11::Child hack;
  ASSERT_TRUE(Start(hack, GetParam().args)) << x11::kNoProgramStart;
  ASSERT_TRUE(hack.Finish(kPatience));
  EXPECT_EQ(hack.ExitStatus(), GetParam().status);
  // The whole output is compared, so a second line or an extra word fails as well.
  EXPECT_EQ(hack.err, "cascadium-hack: " + GetParam().line + "\n");
  EXPECT_EQ(hack.out, "");
}

// The status tells the causes apart: 1 when the command line is good but the display has no such
// window, 2 when the command line gives none. The id 0x1fffff0 is below the largest X id, so it
// passes the parser and is refused by the look at the display.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HackRefusal,
    testing::Values(RefusalCase{"NoSuchWindow",
                                {"--window-id", "0x1fffff0"},
                                "no window 0x1fffff0 on the display",
                                1},
                    RefusalCase{"NoWindowGiven",
                                {},
                                "no window to draw in: give --window-id ID or --root, or let "
                                "XScreenSaver start it (see cascadium-hack --help)",
                                2}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The real XScreenSaver daemon, as an ordinary user.
constexpr uid_t kNobody = 65534;

// Whether a process runs (not a zombie) whose command line starts with the hack.
bool HackRunning() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    // Processes are the entries of /proc whose names are all digits; the rest describe the system.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string first;
    // The arguments in cmdline are separated by zero bytes, so reading up to the first gives the
    // program as it was started. A process that ended meanwhile gives an empty string, which
    // doesn't match.
    std::getline(cmdline, first, '\0');
    if (first != kHack) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The state letter follows the process's name, which stands in parentheses and may hold some
    // itself, hence the search from the end. In "412 (x) Z 1" the last ')' is at 6 and the state
    // at 8. Z is a zombie: it has ended, and its parent hasn't collected it yet.
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z') {
      return true;
    }
  }
  return false;
}

// Adds to the virtual screen a home folder for the daemon, owned by nobody, with settings that
// name the hack as the one program to run.
class Daemon : public HackProgram {
 protected:
  void SetUp() override {
    HackProgram::SetUp();
    // A skip in the base class ends just that function, so without this line the settings would be
    // written with no folder made for them.
    if (IsSkipped()) return;
    if (access("/usr/bin/xscreensaver", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "no /usr/bin/xscreensaver or setpriv (Debian packages xscreensaver and "
                      "util-linux)";
    }
    if (geteuid() != 0 && geteuid() != kNobody) {
      GTEST_SKIP() << "the daemon runs as nobody, which only root can become";
    }
    // Mode "one" with program 0 selects the hack, the single entry. The timeout of an hour keeps
    // the daemon from blanking by itself during the test, so the hack starts on -activate. The
    // stream is a temporary, closed at the end of the statement, so the file is complete before
    // its owner changes.
    std::ofstream(folder_ / ".xscreensaver")
        << "mode: one\nselected: 0\ntimeout: 1:00:00\nlock: False\nfade: False\n"
           "unfade: False\nsplash: False\nprograms: " +
               kHack + " --root\n";
    // The daemon runs as nobody and must be able to read and write its home, which the test
    // process has just made as its own.
    if (chown(folder_.c_str(), kNobody, kNobody) != 0 ||
        chown((folder_ / ".xscreensaver").c_str(), kNobody, kNobody) != 0) {
      GTEST_SKIP() << "cannot give the daemon's home to nobody";
    }
  }

  // A command as nobody, with the daemon's home and the display.
  std::vector<std::string> AsNobody(std::initializer_list<std::string> command) const {
    // The order matters: setpriv gives up the user, group and extra groups, then env starts the
    // command with an empty environment but for the three variables named here. HOME is what leads
    // the daemon to the settings in the folder.
    std::vector<std::string> argv = {"/usr/bin/setpriv",
                                     "--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     "/usr/bin/env",
                                     "-i",
                                     "HOME=" + folder_.string(),
                                     "DISPLAY=" + screen_.Name(),
                                     "PATH=/usr/bin:/bin"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }

  // True if the command started, ended within five seconds and reported success. The checks run in
  // that order, so the status is read once the process has finished.
  bool Command(const std::string& what) {
    x11::Child command;
    return command.Start(AsNobody({"xscreensaver-command", what}), x11::Environment({}, {}),
                         x11::Output::kDiscard) &&
           command.Finish(milliseconds(5000)) && command.ExitStatus() == 0;
  }
};

TEST_F(Daemon, ActivateShowsTheCascadeAndDeactivateEndsTheHack) {
  x11::Child daemon;
  ASSERT_TRUE(daemon.Start(AsNobody({"xscreensaver", "-no-splash"}), x11::Environment({}, {}),
                           x11::Output::kDiscard));
  // The daemon answers commands once it is up.
  const auto deadline = x11::Clock::now() + kPatience;
  bool up = false;
  // Early tries fail while the daemon is still starting, so the command is repeated until one is
  // answered or the time is up.
  while (!(up = Command("-version")) && x11::Clock::now() < deadline) {
    x11::Pause(milliseconds(100));
  }
  ASSERT_TRUE(up) << "xscreensaver did not answer";
  // Listed once the daemon answers, so files it made while starting are part of the comparison's
  // first half and don't count as new.
  const std::vector<std::string> before = FilesIn(folder_);
  ASSERT_TRUE(Command("-activate"));
  EXPECT_EQ(AwaitPicture(screen_, DefaultRootWindow(screen_.Connection()), ModelScreen()), "");
  // The daemon may start the hack again on a window it made anew; one of them runs.
  const auto shown = x11::Clock::now();
  while (!HackRunning() && x11::Clock::now() < shown + kPatience) x11::Pause(milliseconds(10));
  EXPECT_TRUE(HackRunning()) << "no hack running while the screen is blanked";
  ASSERT_TRUE(Command("-deactivate"));
  // Timed from the end of the -deactivate command, so the figure leaves out the time that command
  // itself took.
  const auto asked = x11::Clock::now();
  while (HackRunning() && x11::Clock::now() < asked + kPatience) x11::Pause(milliseconds(10));
  EXPECT_FALSE(HackRunning()) << "the hack outlived -deactivate";
  std::printf("[ figures ] the hack was gone %lld ms after -deactivate\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(x11::Clock::now() - asked).count()));
  EXPECT_EQ(FilesIn(folder_), before) << "a file was written in the daemon's home";
  daemon.Signal(SIGTERM);
  // The daemon gets five seconds to leave on SIGTERM and is then killed, so it doesn't outlast the
  // test.
  if (!daemon.Finish(milliseconds(5000))) daemon.Kill();
}

}  // namespace
}  // namespace cascadium
