// SPDX-License-Identifier: MIT
// The capture tool's videos, decoded by FFmpeg's own programs and held against the tool's own
// PNGs of the same frames; and the ways a video is refused or fails, each leaving no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kit/still/still.h"
#include "kit/video/video_writer.h"
#include "tests/spawn.h"

namespace cascadium {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class VideoCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    dir_ = fs::temp_directory_path() / ("cascadium-video-test-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Out(const std::string& name) const { return dir_ / "out" / name; }
  ToolResult Capture(const std::vector<std::string>& args, const SpawnOptions& options = {}) {
    return RunTool(args, dir_ / "stderr", options);
  }
  // FFmpeg's program, with its standard output in `output`.
  ToolResult Ffmpeg(const char* program, const std::vector<std::string>& args,
                    const fs::path& output) {
    SpawnOptions options;
    options.output = ChildOutput::kFile;
    options.outputFile = output;
    return WaitForTool(StartTool(program, args, dir_ / "ffmpeg-stderr", options));
  }
  // Every frame of a video as 8-bit RGB, one after another.
  std::string DecodedFrames(const fs::path& video) {
    const fs::path raw = dir_ / "frames.rgb";
    ToolResult result = Ffmpeg(CASCADIUM_FFMPEG_PATH,
                               {"-v", "error", "-i", video.string(), "-f", "rawvideo",
                                "-pix_fmt", "rgb24", "-"},
                               raw);
    EXPECT_EQ(result.status, 0) << result.errors;
    return ReadText(raw);
  }
  // The tool's PNG of the last of `frames` frames of the run `run`.
  RgbImage Png(std::vector<std::string> run, int64_t frames, int scale) {
    const fs::path png = Out("frame.png");
    run.insert(run.end(), {"--frames", std::to_string(frames), "--png", png.string()});
    if (scale > 0) run.insert(run.end(), {"--scale", std::to_string(scale)});
    ToolResult result = Capture(run);
    EXPECT_EQ(result.status, 0) << result.errors;
    std::string error;
    std::optional<RgbImage> image = ReadPng(png.string(), error);
    EXPECT_TRUE(image.has_value()) << error;
    fs::remove(png);
    return image.value_or(RgbImage{});
  }
  bool OutputDirEmpty() const { return fs::is_empty(dir_ / "out"); }

  fs::path dir_;
};

// A frame of the decoded video, from 1.
std::string FrameOf(const std::string& frames, const RgbImage& shape, int64_t frame) {
  const size_t bytes = size_t(shape.width) * size_t(shape.height) * 3;
  if (frames.size() < bytes * size_t(frame)) return {};
  return frames.substr(bytes * size_t(frame - 1), bytes);
}

std::string Bytes(const RgbImage& image) { return {image.rgb.begin(), image.rgb.end()}; }

double Psnr(const std::string& a, const std::string& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    squares += d * d;
  }
  const double mean = squares / static_cast<double>(a.size());
  return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// Lossless videos: every decoded frame compared is the PNG of that frame, byte for byte.
struct LosslessCase {
  const char* name;
  const char* extension;
  std::vector<std::string> run;  // the case, without --frames
  int scale;                     // 0: no --scale
};
void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }
class LosslessVideo : public VideoCapture, public ::testing::WithParamInterface<LosslessCase> {};

constexpr int64_t kFrames = 48;

TEST_P(LosslessVideo, DecodesToThePngsOfItsFrames) {
  const LosslessCase& c = GetParam();
  const fs::path video = Out(std::string("run") + c.extension);
  std::vector<std::string> args = c.run;
  args.insert(args.end(), {"--frames", std::to_string(kFrames), "--video", video.string()});
  if (c.scale > 0) args.insert(args.end(), {"--scale", std::to_string(c.scale)});
  ToolResult result = Capture(args);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");  // no progress line where stderr is no terminal
  const std::string frames = DecodedFrames(video);
  const RgbImage first = Png(c.run, 1, c.scale);
  ASSERT_GT(first.width, 0);
  EXPECT_EQ(first.width, c.scale > 0 ? 320 * c.scale : 320);
  EXPECT_EQ(frames.size(), size_t(kFrames) * first.rgb.size()) << "the frame count";
  EXPECT_TRUE(FrameOf(frames, first, 1) == Bytes(first)) << "frame 1";
  for (int64_t frame : {kFrames / 2, kFrames}) {
    EXPECT_TRUE(FrameOf(frames, first, frame) == Bytes(Png(c.run, frame, c.scale)))
        << "frame " << frame;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessVideo,
    ::testing::Values(
        LosslessCase{"Ffv1KeysAndOverlayScale1", ".mkv",
                     {"--clock", "36000", "--keys", "3:+,5:tab,20:space"}, 1},
        LosslessCase{"Ffv1EarlyEditionScale3", ".mkv",
                     {"--clock", "100.5", "--edition", "early"}, 3},
        LosslessCase{"Ffv1PlainScreen", ".mkv", {"--clock", "5000", "--keys", "2:tab"}, 0},
        LosslessCase{"Vp9KeysAndOverlayScale3", ".webm",
                     {"--clock", "36000", "--keys", "3:+,5:tab,20:space"}, 3},
        LosslessCase{"Vp9EarlyEditionScale1", ".webm",
                     {"--clock", "100.5", "--edition", "early"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });


// H.264: the shape, rate and frame count asked for, and each compared frame close to its PNG.
struct H264Case {
  const char* name;
  std::vector<std::string> options;  // beside --video
  int scale;                         // the pictures' scale the video has
  int64_t every;
  const char* stream;  // ffprobe's width, height, rate and frame count
};
void PrintTo(const H264Case& c, std::ostream* os) { *os << c.name; }
class H264Video : public VideoCapture, public ::testing::WithParamInterface<H264Case> {};

TEST_P(H264Video, HasItsShapeRateAndFramesWithin40Decibels) {
  const H264Case& c = GetParam();
  const std::vector<std::string> run = {"--clock", "36000", "--keys", "3:+,5:tab"};
  const fs::path video = Out("run.mp4");
  std::vector<std::string> args = run;
  args.insert(args.end(), {"--frames", std::to_string(kFrames), "--video", video.string()});
  args.insert(args.end(), c.options.begin(), c.options.end());
  ToolResult result = Capture(args);
  ASSERT_EQ(result.status, 0) << result.errors;
  const fs::path probe = dir_ / "probe.txt";
  result = Ffmpeg(CASCADIUM_FFPROBE_PATH,
                  {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=width,height,r_frame_rate,nb_read_frames,pix_fmt", "-of",
                   "csv=p=0", video.string()},
                  probe);
  ASSERT_EQ(result.status, 0) << result.errors;
  std::string stream = ReadText(probe);
  while (!stream.empty() && (stream.back() == '\n' || stream.back() == '\r')) stream.pop_back();
  EXPECT_EQ(stream, c.stream);
  const std::string frames = DecodedFrames(video);
  const RgbImage last = Png(run, kFrames, c.scale);
  for (int64_t picture : {int64_t{1}, kFrames / c.every / 2, kFrames / c.every}) {
    const std::string decoded = FrameOf(frames, last, picture);
    ASSERT_EQ(decoded.size(), last.rgb.size()) << "picture " << picture;
    const double psnr = Psnr(decoded, Bytes(Png(run, picture * c.every, c.scale)));
    EXPECT_GE(psnr, 40.0) << "picture " << picture;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Options, H264Video,
    ::testing::Values(
        H264Case{"TwiceEnlargedUnlessTold", {}, 2, 1, "640,480,yuv420p,70/1,48"},
        H264Case{"Scale3", {"--scale", "3"}, 3, 1, "960,720,yuv420p,70/1,48"},
        H264Case{"RateAndEveryThirdFrame",
                 {"--video-fps", "25", "--video-every", "3"}, 2, 3, "640,480,yuv420p,25/1,16"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recorded run becomes a video of exactly that run: its last frame is the replay's PNG.
TEST_F(VideoCapture, OfAReplayEndsOnTheReplaysLastPicture) {
  const fs::path replay = dir_ / "run.replay";
  ToolResult result = Capture({"--clock", "43000", "--frames", "90", "--keys",
                               "4:+,10:tab,30:space", "--frame-time", "0.013", "--record",
                               replay.string()});
  ASSERT_EQ(result.status, 0) << result.errors;
  const fs::path video = Out("replay.mkv");
  result = Capture({"--replay", replay.string(), "--video", video.string(), "--scale", "2"});
  ASSERT_EQ(result.status, 0) << result.errors;
  const fs::path png = Out("last.png");
  result = Capture({"--replay", replay.string(), "--png", png.string(), "--scale", "2"});
  ASSERT_EQ(result.status, 0) << result.errors;
  std::string error;
  std::optional<RgbImage> last = ReadPng(png.string(), error);
  ASSERT_TRUE(last) << error;
  const std::string frames = DecodedFrames(video);
  EXPECT_EQ(frames.size(), 90 * last->rgb.size());
  EXPECT_TRUE(FrameOf(frames, *last, 90) == Bytes(*last));
}

// Videos the tool refuses, or cannot finish: one line, the status, and no file at all.
struct VideoRefusal {
  const char* name;
  std::vector<std::string> args;  // OUT/NAME: a file in the test's output folder
  int status;
  const char* mentions;
  rlim_t fileSizeLimit = 0;
};
void PrintTo(const VideoRefusal& c, std::ostream* os) { *os << c.name; }
class VideoRefused : public VideoCapture, public ::testing::WithParamInterface<VideoRefusal> {};

TEST_P(VideoRefused, WithOneLineAndNoFile) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a.rfind("OUT/", 0) == 0) a = (dir_ / "out").string() + a.substr(3);
  }
  SpawnOptions options;
  options.fileSizeLimit = GetParam().fileSizeLimit;
  ToolResult result = Capture(args, options);
  ASSERT_EQ(result.setupFailure, "");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, GetParam().status) << result.errors;
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_NE(result.errors.find(GetParam().mentions), std::string::npos) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
}
INSTANTIATE_TEST_SUITE_P(
    Videos, VideoRefused,
    ::testing::Values(
        // A billion frames: refused before the first, or the test would not end.
        VideoRefusal{"OtherExtension", {"--clock", "1", "--frames", "1000000000", "--video", "OUT/run.avi"}, 2,
                     "--video must name a .mkv, .webm or .mp4 file (got '"},
        VideoRefusal{"NoExtension", {"--clock", "1", "--frames", "1000000000", "--video", "OUT/mkv"}, 2, ".mkv, .webm or .mp4"},
        VideoRefusal{"DotInTheFolderOnly", {"--clock", "1", "--frames", "5", "--video", "OUT/x.mkv/run"}, 2, ".mkv, .webm or .mp4"},
        VideoRefusal{"ZeroFps", {"--clock", "1", "--frames", "5", "--video", "OUT/run.mkv", "--video-fps", "0"}, 2, "--video-fps must be 1 to 1000"},
        VideoRefusal{"FpsTooHigh", {"--clock", "1", "--frames", "5", "--video", "OUT/run.mkv", "--video-fps", "1001"}, 2, "--video-fps must be 1 to 1000"},
        VideoRefusal{"ZeroEvery", {"--clock", "1", "--frames", "5", "--video", "OUT/run.webm", "--video-every", "0"}, 2, "--video-every must be 1 or more"},
        VideoRefusal{"QualityOfALosslessFormat", {"--clock", "1", "--frames", "5", "--video", "OUT/run.mkv", "--video-quality", "10"}, 2, "lossless"},
        VideoRefusal{"Vp9QualityTooHigh", {"--clock", "1", "--frames", "5", "--video", "OUT/run.webm", "--video-quality", "64"}, 2, "0 (best) to 63"},
        VideoRefusal{"H264QualityTooHigh", {"--clock", "1", "--frames", "5", "--video", "OUT/run.mp4", "--video-quality", "52"}, 2, "0 (best) to 51"},
        VideoRefusal{"FpsWithoutVideo", {"--clock", "1", "--frames", "5", "--png", "OUT/x.png", "--video-fps", "30"}, 2, "--video-fps needs --video"},
        VideoRefusal{"EveryWithoutVideo", {"--clock", "1", "--frames", "5", "--png", "OUT/x.png", "--video-every", "2"}, 2, "--video-every needs --video"},
        VideoRefusal{"EmptyName", {"--clock", "1", "--frames", "5", "--video", ""}, 2, "--video needs a file name"},
        VideoRefusal{"SameFileAsThePng", {"--clock", "1", "--frames", "5", "--png", "OUT/run.mkv", "--video", "OUT/run.mkv"}, 2, "name the same file"},
        VideoRefusal{"NoFrames", {"--clock", "1", "--frames", "4", "--video", "OUT/run.mkv", "--video-every", "5"}, 2, "the run gives it no frame (4 frames, --video-every 5)"},
        VideoRefusal{"UnwritableFolder", {"--clock", "1", "--frames", "5", "--video", "/nonexistent-dir/run.mkv"}, 2, "cannot write /nonexistent-dir/run.mkv"},
        VideoRefusal{"AFolder", {"--clock", "1", "--frames", "5", "--video", "OUT/"}, 2, ".mkv, .webm or .mp4"},
        // 200 frames of FFV1 are megabytes: the limit is met mid-run.
        VideoRefusal{"SizeLimitMidRun", {"--clock", "36000", "--frames", "200", "--video", "OUT/run.mkv"}, 1,
                     "cannot write ", 256 * 1024},
        VideoRefusal{"SizeLimitMidRunMp4", {"--clock", "36000", "--frames", "200", "--video", "OUT/run.mp4", "--scale", "4"}, 1,
                     "File too large", 64 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// FFV1 codes frames side by side, one encoder a processor: the file is the same, byte for
// byte, on one processor as on every one this test may use, whatever order the encoders finish
// in (50 frames: several rounds of every encoder, and a last round only part full).
TEST_F(VideoCapture, Ffv1IsTheSameFileOnOneProcessorAsOnMany) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor only";
  const std::vector<std::string> run = {"--clock", "36000", "--frames", "50", "--keys",
                                        "10:tab,20:+", "--video"};
  std::vector<std::string> many = run;
  many.push_back(Out("many.mkv").string());
  ToolResult result = Capture(many);
  ASSERT_EQ(result.status, 0) << result.errors;
  // The child takes this process's processors: the first of them alone.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::vector<std::string> single = run;
  single.push_back(Out("one.mkv").string());
  result = Capture(single);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::string manyBytes = ReadText(Out("many.mkv"));
  EXPECT_GT(manyBytes.size(), 50u * 1000);
  EXPECT_TRUE(manyBytes == ReadText(Out("one.mkv")));
  const std::string frames = DecodedFrames(Out("many.mkv"));
  EXPECT_EQ(frames.size(), 50u * kScreenBytes * 3);
}

// The tool loads FFmpeg's half of the writer only for --video, from beside itself or its
// installed place: a tool without it (a copy on its own) or with something else in its place
// says so in one line, status 2, before the run, and leaves no file; without --video it runs.
struct ModuleCase {
  const char* name;
  const char* moduleText;  // what lies beside the tool as the module; nullptr: nothing
  const char* says;
};
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }
class VideoModule : public VideoCapture, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(VideoModule, MissingOrBrokenIsOneLineAndNoFile) {
  const fs::path bin = dir_ / "alone" / "bin";
  fs::create_directories(bin);
  fs::copy_file(CASCADIUM_CAPTURE_PATH, bin / "cascadium-capture");
  if (GetParam().moduleText != nullptr) {
    std::ofstream(bin / "cascadium-video.so") << GetParam().moduleText;
  }
  const std::string program = (bin / "cascadium-capture").string();
  const fs::path video = Out("run.mkv");
  ToolResult result = WaitForTool(StartTool(
      program, {"--clock", "36000", "--frames", "5", "--video", video.string()}, dir_ / "stderr"));
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_EQ(result.errors.rfind("cascadium-capture: " + video.string() + ": " + GetParam().says, 0),
            0u)
      << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_TRUE(OutputDirEmpty());
  result = WaitForTool(StartTool(
      program, {"--clock", "36000", "--frames", "5", "--png", Out("a.png").string()},
      dir_ / "stderr"));
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(fs::exists(Out("a.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, VideoModule,
    ::testing::Values(ModuleCase{"Missing", nullptr, "no video writer (cascadium-video.so) in "},
                      ModuleCase{"NotALibrary", "not a shared object\n",
                                 "cannot load the video writer: "}),
    [](const auto& info) { return std::string(info.param.name); });

// A video named by a link to /dev/full (a device, never replaced by the rename at the end):
// refused before the run, the link left as it was.
TEST_F(VideoCapture, OverADeviceIsRefused) {
  const fs::path link = Out("full.mkv");
  fs::create_symlink("/dev/full", link);
  ToolResult result = Capture({"--clock", "1", "--frames", "5", "--video", link.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "cascadium-capture: cannot write " + link.string() +
                               ": not a regular file\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator{}), 1);
}

// With standard error a terminal, the run says how far it is: frames done of all, the rate and
// the time left, redrawn in place and cleared at the end.
TEST_F(VideoCapture, ShowsItsProgressOnATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const fs::path video = Out("run.mkv");
  const pid_t child = fork();
  if (child == 0) {
    const int slave = open(terminal.c_str(), O_RDWR);
    const int in = open("/dev/null", O_RDONLY);
    if (slave < 0 || in < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(slave, STDERR_FILENO);
    execl(CASCADIUM_CAPTURE_PATH, CASCADIUM_CAPTURE_PATH, "--clock", "36000", "--frames", "300",
          "--video", video.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  std::string said;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 60'000) <= 0) break;
    char piece[4096];
    const ssize_t got = read(master, piece, sizeof piece);
    if (got <= 0) break;  // the terminal closed with the child
    said.append(piece, static_cast<size_t>(got));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("\rcascadium-capture: frame "), std::string::npos) << said;
  EXPECT_NE(said.find(" of 300, "), std::string::npos) << said;
  EXPECT_NE(said.find(" frames/s, "), std::string::npos) << said;
  EXPECT_NE(said.find(" s left"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), std::string::npos) << "the progress is one line, redrawn";
  ASSERT_GE(said.size(), 4u);
  EXPECT_EQ(said.substr(said.size() - 4), "\r\x1b[K") << "and cleared at the end";
  EXPECT_TRUE(fs::is_regular_file(video));
}

// The formats by their extensions, whatever the case of its letters.
TEST(VideoFormats, AreNamedByTheExtension) {
  struct Case {
    const char* path;
    std::optional<VideoFormat> format;
  };
  for (const Case& c : {Case{"a.mkv", VideoFormat::kFfv1Matroska}, Case{"dir.x/A.MKV", VideoFormat::kFfv1Matroska},
                        Case{"b.webm", VideoFormat::kVp9WebM}, Case{"c.Mp4", VideoFormat::kH264Mp4},
                        Case{"c.mp4.avi", std::nullopt}, Case{"mkv", std::nullopt},
                        Case{"dir.mkv/run", std::nullopt}, Case{".mkv/", std::nullopt}}) {
    EXPECT_EQ(VideoFormatFor(c.path), c.format) << c.path;
  }
}

// An encoder the system's FFmpeg lacks is named, in one line, before anything is written.
TEST(VideoWriters, NameAMissingEncoder) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  VideoSettings settings;
  settings.format = VideoFormat::kVp9WebM;
  settings.width = 320;
  settings.height = 200;
  settings.encoder = "libcascadium-vp9";
  settings.name = "run.webm";
  VideoWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(file, settings, error));
  EXPECT_EQ(error, "run.webm: this system's FFmpeg has no libcascadium-vp9 encoder, which .webm needs");
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace cascadium
