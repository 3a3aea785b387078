// SPDX-License-Identifier: MIT
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kit/still/still.h"
#include "tests/scratch_dir.h"
#include "tests/spawn.h"
#include "tools/capture/options.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

// Runs the capture tool as a child process and checks the files, pictures, digests and messages it
// produces. The fixture makes a scratch directory with an out subdirectory for the tool's output
// and keeps captured stderr outside it, so tests of refused runs can ask whether out is still
// empty. Expected results come from fixed sizes, from a second run of the tool, from the project's
// own text renderer, from giflib or from sha256sum. The parameterised suites cover refused
// options, printed digests and scripted keys that are never read.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CaptureTool : public ::testing::Test {
 protected:
  // Makes out and the scratch directory above it where needed; the tests pass file names inside
  // out and do not create it themselves.
  void SetUp() override { fs::create_directories(dir_ / "out"); }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir_ / "stderr"); }
  bool OutputDirEmpty() const { return fs::is_empty(dir_ / "out"); }

  // Has to be declared before dir_: members are initialised in the order of declaration, and dir_
  // copies its path from here.
  ScratchDir scratch_{"capture-test"};
  const fs::path dir_ = scratch_.path;
};

TEST_F(CaptureTool, DumpsHaveTheirSizesAndTwoRunsAgreeByteForByte) {
  std::vector<std::vector<uint8_t>> first;
  // The two rounds write under different names, a and b, so the second cannot be compared with
  // files left by the first.
  for (const char* round : {"a", "b"}) {
    std::string r = round;
    ToolResult result = Run({"--clock", "36000", "--frames", "60", "--keys", "5:+,10:space,20:tab",
                             "--dump-buffer", Out(r + ".buf"), "--dump-screen", Out(r + ".scr"),
                             "--dump-palette", Out(r + ".pal"), "--dump-particles",
                             Out(r + ".par")});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::vector<std::vector<uint8_t>> dumps;
    for (const char* ext : {".buf", ".scr", ".pal", ".par"}) dumps.push_back(ReadAll(Out(r + ext)));
    EXPECT_EQ(dumps[0].size(), 10948u);
    // The screen is one byte for each of 320 * 200 pixels, and the palette three bytes for each of
    // 256 entries. At 16 bytes a particle, as in the next test, 16000 bytes are 1000 particles.
    EXPECT_EQ(dumps[1].size(), 64000u);
    EXPECT_EQ(dumps[2].size(), 768u);
    EXPECT_EQ(dumps[3].size(), 16000u);
    if (first.empty()) {
      first = dumps;
    } else {
      EXPECT_EQ(dumps, first);
    }
  }
  // The header and the palette's telling entry 128 (31, 41, 63).
  EXPECT_EQ(first[0][0], 0x40);
  // Entry 128 starts at byte 3 * 128 = 384, and its second component is byte 385.
  EXPECT_EQ(first[2][3 * 128], 31);
  EXPECT_EQ(first[2][3 * 128 + 1], 41);
}

TEST_F(CaptureTool, ParticleDumpFollowsTheEditionsCapacity) {
  ToolResult result =
      Run({"--clock", "100", "--frames", "3", "--edition", "1.2", "--dump-particles", Out("p")});
  ASSERT_EQ(result.status, 0) << result.errors;
  // Three frames are enough because the dump's size follows the capacity, not the number of
  // particles alive: 4000 * 16 = 64000 bytes, against 16000 for the default edition above.
  EXPECT_EQ(ReadAll(Out("p")).size(), 4000u * 16u);
}

TEST_F(CaptureTool, EscEndsTheRunAndTheTextDumpShowsTheExitScreen) {
  ToolResult stopped = Run({"--clock", "36000", "--frames", "500", "--keys", "3:esc",
                            "--dump-buffer", Out("esc.buf"), "--dump-text", Out("text")});
  ASSERT_EQ(stopped.status, 0) << stopped.errors;
  ToolResult three = Run({"--clock", "36000", "--frames", "3", "--dump-buffer", Out("three.buf")});
  ASSERT_EQ(three.status, 0) << three.errors;
  // The frame in which esc is read still counts in full: stopping at frame 3 of 500 leaves the
  // same buffer as a run of just three frames.
  EXPECT_EQ(ReadAll(Out("esc.buf")), ReadAll(Out("three.buf")));
  std::vector<uint8_t> text = ReadAll(Out("text"));
  ASSERT_EQ(text.size(), 4000u);
  std::string title(text.begin(), text.end());
  // A cell is two bytes, the character and then its attribute, so even offsets are characters and
  // odd ones colours. Column 80 of row 1 has its attribute at 79 * 2 + 1 = 159, and row 2 starts
  // at byte 160, which puts its first attribute at 161. In the PC text attribute, 0x1E is yellow
  // on blue and 0x07 light grey on black.
  EXPECT_EQ(text[0], ' ');
  EXPECT_EQ(text[2], 'C');
  EXPECT_EQ(text[1], 0x1E);
  EXPECT_EQ(text[159], 0x1E);  // the bar reaches column 80
  EXPECT_EQ(text[161], 0x07);  // row 2 is blank on black
}

// --png-text is the exit screen the text dump holds, drawn: the same cells, and the cursor
// where the exit screen leaves it, at row 8, column 1.
TEST_F(CaptureTool, TheTextPictureIsTheExitScreenDrawn) {
  ToolResult result = Run({"--clock", "36000", "--frames", "500", "--keys", "3:esc", "--png-text",
                           Out("text.png"), "--dump-text", Out("text")});
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<uint8_t> dump = ReadAll(Out("text"));
  ASSERT_EQ(dump.size(), 4000u);
  TextState text;
  // Rebuilds the 80 * 25 = 2000 cells from the dump, whose bytes 2i and 2i + 1 are the character
  // and attribute of cell i. The cursor is not in the dump and is set by hand below.
  for (size_t i = 0; i < 2000; ++i) text.cells[i] = {dump[2 * i], dump[2 * i + 1]};
  text.row = 8;
  text.column = 1;
  std::string error;
  std::optional<RgbImage> png = ReadPng(Out("text.png").string(), error);
  ASSERT_TRUE(png) << error;
  const RgbImage expected = TextScreenImage(text, 1);
  // 80 columns of 8 pixels and 25 rows of 16 make 640 by 400. The sizes are checked apart from the
  // pixels, which are compared as one flat array that does not show its width.
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 400);
  EXPECT_TRUE(png->rgb == expected.rgb);
}

TEST_F(CaptureTool, PicturesHaveTheirSizes) {
  ToolResult result = Run({"--clock", "36000", "--frames", "8", "--png", Out("plain.png"), "--gif",
                           Out("run.gif"), "--gif-every", "2"});
  ASSERT_EQ(result.status, 0) << result.errors;
  ToolResult scaled = Run({"--clock", "36000", "--frames", "2", "--png", Out("big.png"), "--scale", "2"});
  ASSERT_EQ(scaled.status, 0) << scaled.errors;
  // PNG stores its numbers with the highest byte first, while the GIF sizes further down have the
  // lowest byte first.
  auto be32 = [](const std::vector<uint8_t>& b, int at) {
    return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  std::vector<uint8_t> png = ReadAll(Out("plain.png"));
  // The checks below read up to byte 23, the last byte of the height.
  ASSERT_GT(png.size(), 24u);
  // A PNG starts with an 8-byte signature and a 4-byte chunk length, so the first chunk's type is
  // at byte 12, the width at 16 and the height at 20.
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(be32(png, 16), 320);
  EXPECT_EQ(be32(png, 20), 200);
  std::vector<uint8_t> big = ReadAll(Out("big.png"));
  // Scaled pictures are stretched to the 4:3 shape of the display: 200 rows count as 240, so scale
  // 2 gives 640 by 480. Without --scale the PNG keeps the plain 320 by 200.
  EXPECT_EQ(be32(big, 16), 640);
  EXPECT_EQ(be32(big, 20), 480);
  std::vector<uint8_t> gif = ReadAll(Out("run.gif"));
  ASSERT_GT(gif.size(), 10u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  // The GIF's screen size follows its 6-byte signature. It is 240 rows high even without --scale,
  // unlike the plain PNG.
  EXPECT_EQ(gif[6] | gif[7] << 8, 320);
  EXPECT_EQ(gif[8] | gif[9] << 8, 240);
}

// --scale enlarges the GIF as it does the PNG: every source pixel K columns wide, and every
// display row the source row under its centre, in the last frame's palette indices.
TEST_F(CaptureTool, ScaleEnlargesTheGifByWholeColumnsAndNearestRows) {
  constexpr int kScale = 3;
  ToolResult result = Run({"--clock", "36000", "--frames", "12", "--keys", "4:tab", "--gif",
                           Out("big.gif"), "--gif-every", "4", "--scale", std::to_string(kScale),
                           "--dump-screen", Out("screen")});
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<uint8_t> screen = ReadAll(Out("screen"));
  ASSERT_EQ(screen.size(), 64000u);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(Out("big.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  // DGifSlurp decodes the whole file into SavedImages; the raster and the image count used below
  // are filled in only by this call.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 320 * kScale);
  EXPECT_EQ(gif->SHeight, 240 * kScale);
  // 12 frames with one picture in every 4 give 12 / 4 = 3 images. The last one shows the same
  // frame as the screen dump, which is taken at the end of the run.
  ASSERT_EQ(gif->ImageCount, 3);
  const SavedImage& last = gif->SavedImages[gif->ImageCount - 1];
  // A GIF image may cover only a part of the screen. The index into RasterBits below takes rows of
  // the full 960 pixels, so the last image must be a full one.
  ASSERT_EQ(last.ImageDesc.Width, 320 * kScale);
  ASSERT_EQ(last.ImageDesc.Height, 240 * kScale);
  // Counted rather than checked one at a time: a wrong picture would otherwise report up to 960 *
  // 720 failures.
  int mismatches = 0;
  for (int row = 0; row < 240 * kScale; ++row) {
    // Takes the centre of the display row, scales it from 720 rows to 200 and cuts off the
    // fraction. Row 3 gives 3.5 * 200 / 720 = 0.97, source row 0; row 4 gives 1.25, source row 1;
    // the last, 719, gives 199.86, source row 199.
    const int source = static_cast<int>((row + 0.5) * 200.0 / (240 * kScale));
    for (int x = 0; x < 320 * kScale; ++x) {
      // Whole columns: x 0 to 2 all show source column 0, and x 959 shows column 319.
      mismatches += last.RasterBits[size_t(row) * 320 * kScale + x] !=
                    screen[size_t(source) * 320 + x / kScale];
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Frees the images too, and last refers into them, so this has to come after the comparison.
  DGifCloseFile(gif, &error);
}

struct BadOptions {
  const char* name;
  std::vector<std::string> args;
  // Text the error line must contain: for some cases just the option's name, for others most of
  // the message.
  const char* mentions;
};
void PrintTo(const BadOptions& c, std::ostream* os) { *os << c.name; }
class CaptureToolRejects : public CaptureTool, public ::testing::WithParamInterface<BadOptions> {};
TEST_P(CaptureToolRejects, WithOneLineAndNoFiles) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a == "OUT") a = Out("dump").string();
    // Plain text replacement that keeps the slash: DIR/./dump becomes the out directory followed
    // by /./dump. The odd spelling has to reach the tool as it is, since the test is whether it
    // sees that this is the file OUT stands for.
    if (a.rfind("DIR/", 0) == 0) a = (dir_ / "out").string() + a.substr(3);
  }
  ToolResult result = Run(args);
  EXPECT_EQ(result.status, 2);
  // Needed before the next check: with no text at all, find gives npos and size() - 1 wraps round
  // to the same value, so an empty message would pass as one line.
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_NE(result.errors.find(GetParam().mentions), std::string::npos) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
}
// OUT and DIR/dump both lead to the file dump in out, which is how the same-file cases get one
// file under two spellings. UnknownBeforeMissing leaves out --clock as well, and the unknown
// option must be the one reported. In EmptyKeyItem the script 5:+,,6:- has nothing between its
// commas, so item 2 is the empty one. UnwritableFile has valid options and fails only on a
// directory that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Options, CaptureToolRejects,
    ::testing::Values(
        BadOptions{"Unknown", {"--clock", "1", "--frames", "1", "--colour", "3"}, "--colour"},
        BadOptions{"MissingValue", {"--clock", "1", "--frames"}, "--frames"},
        BadOptions{"NoClock", {"--frames", "3", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ClockAtMidnight", {"--clock", "86400", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"NegativeClock", {"--clock", "-1", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ThreeDecimals", {"--clock", "1.234", "--frames", "1", "--dump-buffer", "OUT"}, "--clock"},
        BadOptions{"ZeroFrames", {"--clock", "1", "--frames", "0", "--dump-buffer", "OUT"}, "--frames"},
        BadOptions{"FramesNotANumber", {"--clock", "1", "--frames", "ten", "--dump-buffer", "OUT"}, "--frames"},
        BadOptions{"KeyWithoutFrame", {"--clock", "1", "--frames", "5", "--keys", "+", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"FrameZero", {"--clock", "1", "--frames", "5", "--keys", "0:+", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"UnknownKeyName", {"--clock", "1", "--frames", "5", "--keys", "3:enter", "--dump-buffer", "OUT"}, "enter"},
        BadOptions{"TrailingComma", {"--clock", "1", "--frames", "5", "--keys", "3:+,", "--dump-buffer", "OUT"}, "key"},
        BadOptions{"BadEdition", {"--clock", "1", "--frames", "5", "--edition", "2.0", "--dump-buffer", "OUT"}, "--edition"},
        BadOptions{"ScaleZero", {"--clock", "1", "--frames", "5", "--png", "OUT", "--scale", "0"}, "--scale must be 1 to 16"},
        BadOptions{"ScaleSeventeen", {"--clock", "1", "--frames", "5", "--png", "OUT", "--scale", "17"}, "--scale must be 1 to 16"},
        BadOptions{"MachineCodeKernelOfEarly", {"--clock", "1", "--frames", "5", "--edition", "early", "--kernel", "machine-code", "--dump-buffer", "OUT"}, "--kernel machine-code: edition early has no machine-code kernel (its blur is ordinary code)"},
        BadOptions{"BadKernel", {"--clock", "1", "--frames", "5", "--kernel", "fast", "--dump-buffer", "OUT"}, "--kernel"},
        BadOptions{"TextWithoutEsc", {"--clock", "1", "--frames", "5", "--dump-text", "OUT"}, "esc"},
        BadOptions{"TextPictureWithoutEsc", {"--clock", "1", "--frames", "5", "--png-text", "OUT"}, "--png-text needs a run that ends with esc in --keys"},
        BadOptions{"EmptyTextPictureName", {"--clock", "1", "--frames", "5", "--keys", "2:esc", "--png-text", ""}, "--png-text needs a file name"},
        BadOptions{"TextPictureOverTheTextDump", {"--clock", "1", "--frames", "5", "--keys", "2:esc", "--png-text", "OUT", "--dump-text", "DIR/dump"}, "--png-text and --dump-text name the same file"},
        BadOptions{"ScaleWithTheTextPictureAlone", {"--clock", "1", "--frames", "5", "--keys", "2:esc", "--scale", "2", "--png-text", "OUT"}, "--scale needs --png, --gif or --video"},
        BadOptions{"UnwritableFile", {"--clock", "1", "--frames", "5", "--dump-buffer", "/nonexistent-dir/x"}, "/nonexistent-dir/x"},
        // options that would otherwise do nothing, or write one file twice
        BadOptions{"ScaleWithoutPicture", {"--clock", "1", "--frames", "5", "--scale", "2", "--dump-buffer", "OUT"}, "--scale needs --png, --gif or --video"},
        BadOptions{"ScaleAlone", {"--clock", "1", "--frames", "5", "--scale", "2"}, "--scale needs --png, --gif or --video"},
        BadOptions{"GifEveryWithoutGif", {"--clock", "1", "--frames", "5", "--gif-every", "2", "--png", "OUT"}, "--gif-every needs --gif"},
        BadOptions{"EmptyPngName", {"--clock", "1", "--frames", "5", "--png", ""}, "--png needs a file name"},
        BadOptions{"EmptyDumpName", {"--clock", "1", "--frames", "5", "--dump-buffer", "OUT", "--dump-text", ""}, "--dump-text needs a file name"},
        BadOptions{"SameFileTwice", {"--clock", "1", "--frames", "5", "--png", "OUT", "--dump-screen", "OUT"}, "--png and --dump-screen name the same file"},
        BadOptions{"SameFileSpeltTwoWays", {"--clock", "1", "--frames", "5", "--dump-buffer", "OUT", "--gif", "DIR/./dump"}, "--gif and --dump-buffer name the same file"},
        BadOptions{"EmptyKeyItem", {"--clock", "1", "--frames", "9", "--keys", "5:+,,6:-", "--png", "OUT"}, "empty item 2 (after '5:+')"},
        BadOptions{"EmptyFirstKeyItem", {"--clock", "1", "--frames", "9", "--keys", ",5:+", "--png", "OUT"}, "empty item 1 (at the start)"},
        // the usage's own mistakes: named, with the way to the usage
        BadOptions{"UnknownBeforeMissing", {"--colour", "3", "--frames", "1"}, "unknown option '--colour' (see cascadium-capture --help)"},
        BadOptions{"StrayArgument", {"--clock", "1", "--frames", "1", "dump"}, "unexpected argument 'dump'"},
        BadOptions{"NoValue", {"--clock", "1", "--frames"}, "--frames needs a value (see cascadium-capture --help)"},
        BadOptions{"NotANumber", {"--clock", "1", "--frames", "ten"}, "--frames needs a whole number (got 'ten')"},
        BadOptions{"GivenTwice", {"--clock", "1", "--frames", "1", "--frames", "2"}, "--frames is given more than once"}),
    [](const auto& info) { return info.param.name; });

// With no file to write, the run prints each dump's sha256 as sha256sum prints a file's: the
// same run's dumps written to files named as the lines name them give sha256sum's own lines.
struct DigestRun {
  const char* name;
  std::vector<std::string> run;
  // Both the end of the --dump- option and the file's name, so buffer is written by --dump-buffer
  // to out/buffer.
  std::vector<std::string> dumps;  // as the lines name them, in order
};
void PrintTo(const DigestRun& c, std::ostream* os) { *os << c.name; }
class CaptureToolDigests : public CaptureTool, public ::testing::WithParamInterface<DigestRun> {};

TEST_P(CaptureToolDigests, AreSha256sumsLinesForTheSameDumps) {
  const DigestRun& c = GetParam();
  // The run has no output option, which is what makes the tool print digests. They are collected
  // outside out, so the check that no file was written still holds.
  ToolResult printed = RunTool(c.run, dir_ / "stderr",
                               {.output = ChildOutput::kFile, .outputFile = dir_ / "digests"});
  ASSERT_EQ(printed.status, 0) << printed.errors;
  EXPECT_EQ(printed.errors, "");
  EXPECT_TRUE(OutputDirEmpty());

  std::vector<std::string> written = c.run;
  std::vector<std::string> files;
  for (const std::string& dump : c.dumps) {
    written.insert(written.end(), {"--dump-" + dump, Out(dump).string()});
    files.push_back(Out(dump).string());
  }
  ToolResult wrote = Run(written);
  ASSERT_EQ(wrote.status, 0) << wrote.errors;
  // The files are passed in the order of c.dumps, and sha256sum prints its lines in the order of
  // its arguments, so the comparison below fixes the order of the tool's lines as well.
  ToolResult summed = WaitForTool(StartTool("/usr/bin/sha256sum", files, dir_ / "stderr-sum",
                                            {.output = ChildOutput::kFile,
                                             .outputFile = dir_ / "sums"}));
  ASSERT_EQ(summed.status, 0) << summed.errors;
  const std::vector<uint8_t> sums = ReadAll(dir_ / "sums");
  std::string want(sums.begin(), sums.end());
  const std::string prefix = (dir_ / "out").string() + "/";
  // sha256sum repeats the full path it was given, while the tool prints the bare name, so the
  // directory is cut out wherever it occurs. After an erase the following text has moved up to at,
  // so the search goes on from the same position.
  for (size_t at = want.find(prefix); at != std::string::npos; at = want.find(prefix, at)) {
    want.erase(at, prefix.size());
  }
  const std::vector<uint8_t> digests = ReadAll(dir_ / "digests");
  EXPECT_EQ(std::string(digests.begin(), digests.end()), want);
}

// The text dump exists only for a run that ends with esc, so the first case expects four lines and
// the second, which reads esc at frame 30 of 400, five.
INSTANTIATE_TEST_SUITE_P(
    NoOutputOption, CaptureToolDigests,
    ::testing::Values(
        DigestRun{"FourDumpsWithoutEsc",
                  {"--clock", "36000", "--frames", "40", "--keys", "5:+,9:tab"},
                  {"buffer", "screen", "palette", "particles"}},
        DigestRun{"TheTextTooAfterEsc",
                  {"--clock", "100.5", "--frames", "400", "--edition", "1.2", "--keys",
                   "3:tab,30:esc"},
                  {"buffer", "screen", "palette", "particles", "text"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureTool, DigestsThatCannotBePrintedAreAFailure) {
  // The child starts with its standard output closed, so writing to it fails with EBADF, whose
  // text ends the message. The digests are all this run has to give, and status 0 would hide that
  // they were lost.
  ToolResult result = RunTool({"--clock", "1", "--frames", "2"}, dir_ / "stderr",
                              {.output = ChildOutput::kClosed});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "cascadium-capture: cannot write the digests on standard output: Bad file "
            "descriptor\n");
}

// Scripted keys the demo never reads: each is said in one warning line, the run goes on and
// writes what it would have written had the key not been in the script at all.
struct LostKeys {
  const char* name;
  std::string frames;
  std::string keys;
  std::string withoutLost;  // the same script with the lost keys left out
  // In the order the tool prints them, without the prefix that the test puts in front.
  std::vector<std::string> warnings;
};
void PrintTo(const LostKeys& c, std::ostream* os) { *os << c.name; }
class CaptureToolWarns : public CaptureTool, public ::testing::WithParamInterface<LostKeys> {};

TEST_P(CaptureToolWarns, OfEveryLostKeyAndGoesOn) {
  const LostKeys& c = GetParam();
  ToolResult result = Run({"--clock", "36000", "--frames", c.frames, "--keys", c.keys,
                           "--dump-buffer", Out("lost.buf"), "--dump-particles", Out("lost.par")});
  ASSERT_EQ(result.status, 0) << result.errors;
  std::string want;
  for (const std::string& line : c.warnings) want += "cascadium-capture: warning: " + line + "\n";
  // The whole text is compared, so a warning too many, one missing or a changed order fails too.
  EXPECT_EQ(result.errors, want);
  // The second run's script lacks the lost keys. It must give no warning, which shows that the
  // keys left in it are all read, and its files are the measure for the first run's.
  ToolResult plain = Run({"--clock", "36000", "--frames", c.frames, "--keys", c.withoutLost,
                          "--dump-buffer", Out("plain.buf"), "--dump-particles", Out("plain.par")});
  ASSERT_EQ(plain.status, 0) << plain.errors;
  EXPECT_EQ(plain.errors, "");
  EXPECT_EQ(ReadAll(Out("lost.buf")), ReadAll(Out("plain.buf")));
  EXPECT_EQ(ReadAll(Out("lost.par")), ReadAll(Out("plain.par")));
}

// Fifteen x keys, all typed in frame 1: 1:x,1:x and so on, with a comma before each item but the
// first. That is as many as the type-ahead queue holds, so keys added behind them for the same
// frame are dropped.
const std::string kFifteen = [] {
  std::string keys;
  for (int i = 0; i < 15; ++i) keys += std::string(i == 0 ? "" : ",") + "1:x";
  return keys;
}();

// A key is lost in one of three ways: the run ends before its frame, the queue is full when it is
// typed, or it is still queued at the end. One key is read per frame, so of two typed in frame 5
// of 5 the second is left waiting. The full-queue case runs 20 frames, enough to read all fifteen
// x keys, so its only warnings are for the two dropped ones.
INSTANTIATE_TEST_SUITE_P(
    Keys, CaptureToolWarns,
    ::testing::Values(
        LostKeys{"BeyondTheLastFrame", "10", "3:+,99:esc", "3:+",
                 {"key 'esc' for frame 99 never reached: the run ended after frame 10"}},
        LostKeys{"AfterEsc", "50", "3:esc,7:tab,7:-", "3:esc",
                 {"key 'tab' for frame 7 never reached: the run ended after frame 3",
                  "key '-' for frame 7 never reached: the run ended after frame 3"}},
        LostKeys{"DroppedByAFullQueue", "20", kFifteen + ",1:+,1:space", kFifteen,
                 {"key '+' for frame 1 dropped: 15 keys were already waiting in the type-ahead "
                  "queue",
                  "key 'space' for frame 1 dropped: 15 keys were already waiting in the "
                  "type-ahead queue"}},
        LostKeys{"StillWaitingAtTheEnd", "5", "5:+,5:-", "5:+",
                 {"key '-' for frame 5 never read: the run ended after frame 5 with it still "
                  "waiting"}},
        LostKeys{"TypedWithEscInItsFrame", "9", "4:esc,4:up", "4:esc",
                 {"key 'up' for frame 4 never read: the run ended after frame 4 with it still "
                  "waiting"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cascadium
