// SPDX-License-Identifier: MIT
// The FFmpeg half of the video writer, built as the module kit/video/video_plugin.h
// describes.
#include "kit/video/video_plugin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/cli/message.h"
#include "kit/present/colour.h"
#include "kit/video/video_picture.h"

namespace cascadium {
namespace {

constexpr int kIoBufferBytes = 1 << 16;
// H.264's rate factor when none is asked for: the pixels' sharp edges stay clean.
constexpr int kDefaultH264Quality = 10;
// FFV1 encoders side by side at most, and the memory they may take together: an encoder holds
// some 120 to 190 bytes a pixel (its frame, its picture, its slices' state and the room it
// keeps for a packet; measured 12 MB at 320 x 200, 200 MB at 1280 x 960, 2.3 GB at 5120 x
// 3840), so a large picture has few encoders, or one. Each encoder's slices share the
// processors left over.
constexpr int kMaxFfv1Encoders = 16;
constexpr int kFfv1Slices = 4;
constexpr int64_t kFfv1EncoderBytesPerPixel = 160;
constexpr int64_t kFfv1EncodersMemory = int64_t{512} << 20;  // at most, and a quarter of the RAM

const char* MuxerName(VideoFormat format) {
  switch (format) {
    case VideoFormat::kFfv1Matroska: return "matroska";
    case VideoFormat::kVp9WebM: return "webm";
    case VideoFormat::kH264Mp4: return "mp4";
  }
  return "";
}

const char* Extension(VideoFormat format) {
  switch (format) {
    case VideoFormat::kFfv1Matroska: return ".mkv";
    case VideoFormat::kVp9WebM: return ".webm";
    case VideoFormat::kH264Mp4: return ".mp4";
  }
  return "";
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void ThrowIfOutOfMemory(int code) {
  if (code == AVERROR(ENOMEM)) throw std::bad_alloc();
}

// One frame to code: the screen's indices and palette (the picture is made from them on the
// encoder's thread), or a picture as given; then the packets it was coded into.
struct FrameJob {
  bool fromScreen = false;
  std::array<uint8_t, kScreenBytes> screen{};
  std::array<Rgb, 256> palette{};
  int scale = 0;
  RgbImage given;
  int64_t pts = 0;
  bool done = false;  // coded (or failed), under the pool's lock
  int status = 0;     // 0, or the library's error code
  std::vector<AVPacket*> packets;

  ~FrameJob() { FreePackets(); }
  void FreePackets() {
    for (AVPacket*& p : packets) av_packet_free(&p);
    packets.clear();
  }
};

// One encoder with the frame it fills and the picture it makes. FFV1 frames are each coded
// whole, with nothing carried from one to the next, so several encoders code frames side by
// side, each on a thread of its own, each taking the next frame waiting when it is free, and
// the packets are written in the frames' order; the other formats have one encoder, run on the
// caller's thread, with the encoder's own threads.
struct FrameEncoder {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  RgbImage image;  // the picture made from a screen, its room kept
  std::thread thread;

  ~FrameEncoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

// The picture into the encoder's frame, in the layout it takes.
void FillFrame(const RgbImage& image, AVPixelFormat pixels, SwsContext* scaler, AVFrame& frame) {
  if (pixels == AV_PIX_FMT_BGR0) {
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* rgb = image.rgb.data() + size_t(y) * size_t(image.width) * 3;
      uint8_t* out = frame.data[0] + ptrdiff_t(y) * frame.linesize[0];
      for (int x = 0; x < image.width; ++x) {
        out[4 * x] = rgb[3 * x + 2];
        out[4 * x + 1] = rgb[3 * x + 1];
        out[4 * x + 2] = rgb[3 * x];
        out[4 * x + 3] = 0;
      }
    }
  } else if (pixels == AV_PIX_FMT_GBRP) {
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* rgb = image.rgb.data() + size_t(y) * size_t(image.width) * 3;
      uint8_t* green = frame.data[0] + ptrdiff_t(y) * frame.linesize[0];
      uint8_t* blue = frame.data[1] + ptrdiff_t(y) * frame.linesize[1];
      uint8_t* red = frame.data[2] + ptrdiff_t(y) * frame.linesize[2];
      for (int x = 0; x < image.width; ++x) {
        red[x] = rgb[3 * x];
        green[x] = rgb[3 * x + 1];
        blue[x] = rgb[3 * x + 2];
      }
    }
  } else {
    const uint8_t* source[1] = {image.rgb.data()};
    const int stride[1] = {image.width * 3};
    sws_scale(scaler, source, stride, 0, image.height, frame.data, frame.linesize);
  }
}

// Takes every packet the encoder has ready into `packets`; the library's error code, or 0.
int TakePackets(FrameEncoder& e, std::vector<AVPacket*>& packets) {
  for (;;) {
    int status = avcodec_receive_packet(e.codec, e.packet);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return 0;
    if (status < 0) return status;
    AVPacket* kept = av_packet_alloc();
    if (kept == nullptr) return AVERROR(ENOMEM);
    av_packet_move_ref(kept, e.packet);
    try {
      packets.push_back(kept);
    } catch (const std::bad_alloc&) {
      av_packet_free(&kept);
      return AVERROR(ENOMEM);
    }
  }
}

// Codes one frame: its picture made (from a screen) and put in the encoder's frame, sent, and
// every packet ready taken. The library's error code, or 0.
int CodeFrame(FrameEncoder& e, FrameJob& job, SwsContext* scaler) {
  int status = av_frame_make_writable(e.frame);
  if (status < 0) return status;
  if (job.fromScreen && job.scale == 0 && e.pixels == AV_PIX_FMT_BGR0) {
    // The plain screen into FFV1's layout straight from the indices: each palette entry's
    // blue, green, red and spare bytes as one word.
    std::array<uint32_t, 256> words{};
    for (size_t i = 0; i < words.size(); ++i) {
      const Rgb& c = job.palette[i];
      words[i] = uint32_t{Expand6To8(c[0])} << 16 | uint32_t{Expand6To8(c[1])} << 8 |
                 Expand6To8(c[2]);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* indices = job.screen.data() + size_t(y) * kScreenWidth;
      uint8_t* out = e.frame->data[0] + ptrdiff_t(y) * e.frame->linesize[0];
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint32_t word = words[indices[x]];
        out[4 * x] = static_cast<uint8_t>(word);
        out[4 * x + 1] = static_cast<uint8_t>(word >> 8);
        out[4 * x + 2] = static_cast<uint8_t>(word >> 16);
        out[4 * x + 3] = 0;
      }
    }
  } else {
    if (job.fromScreen) {
      try {
        MakeVideoPicture(job.screen, job.palette, job.scale, e.image);
      } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
      }
    }
    FillFrame(job.fromScreen ? e.image : job.given, e.pixels, scaler, *e.frame);
  }
  e.frame->pts = job.pts;
  status = avcodec_send_frame(e.codec, e.frame);
  if (status < 0) return status;
  return TakePackets(e, job.packets);
}

// The memory FFV1's encoders may take together: a quarter of the machine's, up to the most.
int64_t EncodersMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return kFfv1EncodersMemory;
  return std::min(kFfv1EncodersMemory, int64_t{pages} * int64_t{pageBytes} / 4);
}

// The processors this process may run on, as `taskset` or a container leaves them.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct FfmpegWriter {
  std::FILE* file = nullptr;
  std::string name;
  int width = 0;
  int height = 0;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;  // the frames' layout, which the encoder takes
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  std::vector<std::unique_ptr<FrameEncoder>> encoders;
  // The frames handed over and not yet written, in a ring: frame n in jobs[n % size]. With
  // threads, each encoder takes the next frame not yet taken; without, each is coded as it
  // comes.
  std::vector<std::unique_ptr<FrameJob>> jobs;
  bool threaded = false;
  std::mutex lock;  // over the jobs' `done`, `taken` and `quit`
  std::condition_variable changed;
  int64_t taken = 0;
  bool quit = false;
  int64_t frames = 0;   // handed over
  int64_t written = 0;  // whose packets are in the file
  int writeFailure = 0;  // the errno of the first failed write to the file
  bool headerWritten = false;

  ~FfmpegWriter() {
    StopThreads();
    jobs.clear();
    encoders.clear();
    sws_freeContext(scaler);
    if (format != nullptr) {
      format->pb = nullptr;
      avformat_free_context(format);
    }
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  AVCodecContext* Codec() const { return encoders.front()->codec; }
  FrameJob& Job(int64_t frame) { return *jobs[static_cast<size_t>(frame % static_cast<int64_t>(jobs.size()))]; }

  void EncoderThread(FrameEncoder& e) {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return quit || taken < frames; });
      if (quit) return;
      FrameJob& job = Job(taken++);
      hold.unlock();
      const int status = CodeFrame(e, job, nullptr);
      hold.lock();
      job.status = status;
      job.done = true;
      changed.notify_all();
    }
  }

  // Starts a thread for each encoder; false, with none running, where threads cannot be had.
  bool StartThreads() {
    try {
      for (auto& e : encoders) {
        FrameEncoder& ref = *e;
        e->thread = std::thread([this, &ref] { EncoderThread(ref); });
      }
    } catch (const std::system_error&) {
      StopThreads();
      return false;
    }
    threaded = true;
    return true;
  }

  // Ends the encoders' threads, each after the frame it is coding.
  void StopThreads() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    changed.notify_all();
    for (auto& e : encoders) {
      if (e->thread.joinable()) e->thread.join();
    }
    threaded = false;
    quit = false;
  }

  // The line for a failure of the library or of the file beneath it.
  std::string Failure(const std::string& what, int code) const {
    if (writeFailure != 0) return "cannot write " + Printable(name) + ": " + std::strerror(writeFailure);
    if (io != nullptr && io->error < 0 && code == 0) code = io->error;
    return "cannot write " + Printable(name) + ": " + what + ": " + AvErrorText(code);
  }

  bool Failed() const { return writeFailure != 0 || (io != nullptr && io->error < 0); }

  // Takes packets into the file, freeing them.
  int WritePackets(std::vector<AVPacket*>& packets) {
    int status = 0;
    for (AVPacket*& p : packets) {
      if (status >= 0) {
        av_packet_rescale_ts(p, Codec()->time_base, stream->time_base);
        p->stream_index = stream->index;
        status = av_interleaved_write_frame(format, p);
        if (status >= 0 && Failed()) status = AVERROR(EIO);
      }
      av_packet_free(&p);
    }
    packets.clear();
    return status;
  }

  // Waits for the oldest frame not yet written to be coded, and writes its packets.
  int WriteOldest() {
    FrameJob& job = Job(written);
    if (threaded) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return job.done; });
    }
    int status = job.status;
    if (status >= 0) status = WritePackets(job.packets);
    job.FreePackets();
    ++written;
    return status;
  }
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using IoBytes = const uint8_t*;
#else
using IoBytes = uint8_t*;
#endif

int WriteToFile(void* opaque, IoBytes bytes, int size) {
  auto* state = static_cast<FfmpegWriter*>(opaque);
  if (state->writeFailure != 0) return AVERROR(state->writeFailure);
  if (std::fwrite(bytes, 1, static_cast<size_t>(size), state->file) != static_cast<size_t>(size)) {
    state->writeFailure = errno != 0 ? errno : EIO;
    return AVERROR(state->writeFailure);
  }
  return size;
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  auto* state = static_cast<FfmpegWriter*>(opaque);
  if (whence == AVSEEK_SIZE) {
    if (std::fflush(state->file) != 0) return AVERROR(errno);
    struct stat info {};
    if (fstat(fileno(state->file), &info) != 0) return AVERROR(errno);
    return info.st_size;
  }
  if (fseeko(state->file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(state->file);
}

bool Open(FfmpegWriter& s, std::FILE* file, const VideoSettings& settings, std::string& error) {
  s.file = file;
  s.name = settings.name;
  s.width = settings.width;
  s.height = settings.height;
  // The libraries' own messages would break the one line a failure gets; each failure is said
  // from its returned code instead.
  av_log_set_level(AV_LOG_QUIET);
  const std::string encoderName =
      settings.encoder.empty() ? VideoEncoderName(settings.format) : settings.encoder;
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
  if (encoder == nullptr) {
    error = Printable(settings.name) + ": this system's FFmpeg has no " + Printable(encoderName) +
            " encoder, which " + Extension(settings.format) + " needs";
    return false;
  }
  const bool ffv1 = settings.format == VideoFormat::kFfv1Matroska;
  const bool lossless =
      ffv1 || (settings.format == VideoFormat::kVp9WebM && settings.quality == kDefaultVideoQuality);
  // RGB as each lossless encoder takes it: FFV1 packed as blue, green, red and a spare byte;
  // VP9 as planes of green, blue and red.
  s.pixels = ffv1 ? AV_PIX_FMT_BGR0 : lossless ? AV_PIX_FMT_GBRP : AV_PIX_FMT_YUV420P;

  int status = avformat_alloc_output_context2(&s.format, nullptr, MuxerName(settings.format),
                                              nullptr);
  if (status < 0 || s.format == nullptr) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("no muxer", status);
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) throw std::bad_alloc();
  s.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &s, nullptr, WriteToFile, SeekInFile);
  if (s.io == nullptr) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  s.format->pb = s.io;
  // Bit-exact: no random segment identifier or library version in the file, so the same run
  // gives the same file.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  s.stream = avformat_new_stream(s.format, nullptr);
  if (s.stream == nullptr) throw std::bad_alloc();

  // FFV1 codes every frame on its own (each a key frame), one encoder a processor, each with
  // one thread; the file is the same whatever the number of encoders. The others keep one
  // encoder and its own threads.
  // As many as the memory set aside for them holds: a large picture has one.
  const int64_t encoderBytes =
      int64_t{settings.width} * int64_t{settings.height} * kFfv1EncoderBytesPerPixel;
  const auto byMemory = static_cast<int>(std::clamp<int64_t>(
      EncodersMemory() / std::max<int64_t>(encoderBytes, 1), 1, kMaxFfv1Encoders));
  const int processors = UsableProcessors();
  const int encoders = ffv1 ? std::min({processors, kMaxFfv1Encoders, byMemory}) : 1;
  const int sliceThreads = std::clamp(processors / encoders, 1, kFfv1Slices);
  for (int n = 0; n < encoders; ++n) {
    auto e = std::make_unique<FrameEncoder>();
    e->pixels = s.pixels;
    e->codec = avcodec_alloc_context3(encoder);
    e->frame = av_frame_alloc();
    e->packet = av_packet_alloc();
    if (e->codec == nullptr || e->frame == nullptr || e->packet == nullptr) throw std::bad_alloc();
    AVCodecContext& c = *e->codec;
    c.width = settings.width;
    c.height = settings.height;
    c.time_base = AVRational{1, settings.framesPerSecond};
    c.framerate = AVRational{settings.framesPerSecond, 1};
    c.sample_aspect_ratio =
        AVRational{settings.pixelAspectNumerator, settings.pixelAspectDenominator};
    c.pix_fmt = s.pixels;
    if (!lossless) {
      c.colorspace = AVCOL_SPC_SMPTE170M;
      c.color_range = AVCOL_RANGE_MPEG;
    }
    c.thread_count = ffv1 ? sliceThreads : 4;
    if (ffv1) c.gop_size = 1;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    switch (settings.format) {
      case VideoFormat::kFfv1Matroska:
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slices", std::to_string(kFfv1Slices).c_str(), 0);
        break;
      case VideoFormat::kVp9WebM:
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "5", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        if (lossless) {
          av_dict_set(&options, "lossless", "1", 0);
        } else {
          av_dict_set(&options, "crf", std::to_string(settings.quality).c_str(), 0);
          av_dict_set(&options, "b", "0", 0);
        }
        break;
      case VideoFormat::kH264Mp4:
        av_dict_set(&options, "preset", "fast", 0);
        av_dict_set(&options, "crf",
                    std::to_string(settings.quality == kDefaultVideoQuality ? kDefaultH264Quality
                                                                            : settings.quality)
                        .c_str(),
                    0);
        break;
    }
    status = avcodec_open2(e->codec, encoder, &options);
    av_dict_free(&options);
    if (status < 0) {
      ThrowIfOutOfMemory(status);
      error = s.Failure("cannot start the " + encoderName + " encoder", status);
      return false;
    }
    e->frame->format = c.pix_fmt;
    e->frame->width = c.width;
    e->frame->height = c.height;
    status = av_frame_get_buffer(e->frame, 0);
    if (status < 0) {
      ThrowIfOutOfMemory(status);
      error = s.Failure("the frame", status);
      return false;
    }
    // The stream's header is the first encoder's; an encoder whose header differed would code
    // frames the file cannot describe, so it is left out (and those after it).
    if (n > 0) {
      const AVCodecContext& first = *s.Codec();
      if (c.extradata_size != first.extradata_size ||
          (c.extradata_size > 0 &&
           std::memcmp(c.extradata, first.extradata, static_cast<size_t>(c.extradata_size)) != 0)) {
        break;
      }
    }
    s.encoders.push_back(std::move(e));
  }
  const AVCodecContext& c = *s.Codec();
  s.stream->time_base = c.time_base;
  s.stream->avg_frame_rate = c.framerate;
  s.stream->sample_aspect_ratio = c.sample_aspect_ratio;
  status = avcodec_parameters_from_context(s.stream->codecpar, s.Codec());
  if (status < 0) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the stream", status);
    return false;
  }
  if (!lossless) {
    s.scaler = sws_getContext(c.width, c.height, AV_PIX_FMT_RGB24, c.width, c.height,
                              AV_PIX_FMT_YUV420P,
                              SWS_AREA | SWS_ACCURATE_RND, nullptr,
                              nullptr, nullptr);
    if (s.scaler == nullptr) throw std::bad_alloc();
  }
  status = avformat_write_header(s.format, nullptr);
  if (status < 0 || s.Failed()) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the header", status);
    return false;
  }
  s.headerWritten = true;
  // Two frames waiting an encoder, so that one encoder slower than the rest (its processor
  // taken by another program a while) holds up no other.
  const size_t jobs = s.encoders.size() > 1 ? 2 * s.encoders.size() : 1;
  for (size_t n = 0; n < jobs; ++n) s.jobs.push_back(std::make_unique<FrameJob>());
  // Without threads to be had, the encoders take their turns on this one.
  if (s.encoders.size() > 1) s.StartThreads();
  return true;
}

std::string SizeRefusal(const std::string& name, int width, int height, int videoWidth,
                        int videoHeight) {
  return "cannot write " + Printable(name) + ": a frame of " + std::to_string(width) + " x " +
         std::to_string(height) + " in a video of " + std::to_string(videoWidth) + " x " +
         std::to_string(videoHeight);
}

template <typename Give>
bool AddPicture(FfmpegWriter& s, Give give, std::string& error);

bool AddFrame(FfmpegWriter& s, const RgbImage& image, std::string& error) {
  if (image.width != s.width || image.height != s.height) {
    error = SizeRefusal(s.name, image.width, image.height, s.width, s.height);
    return false;
  }
  return AddPicture(s, [&](FrameJob& job) {
    job.fromScreen = false;
    job.given = image;
  }, error);
}

bool AddScreen(FfmpegWriter& s, std::span<const uint8_t, kScreenBytes> pixels,
               const std::array<Rgb, 256>& palette, int scale, std::string& error) {
  if (VideoPictureWidth(scale) != s.width || VideoPictureHeight(scale) != s.height) {
    error = SizeRefusal(s.name, VideoPictureWidth(scale), VideoPictureHeight(scale), s.width,
                        s.height);
    return false;
  }
  return AddPicture(s, [&](FrameJob& job) {
    job.fromScreen = true;
    std::copy(pixels.begin(), pixels.end(), job.screen.begin());
    job.palette = palette;
    job.scale = scale;
  }, error);
}

template <typename Give>
bool AddPicture(FfmpegWriter& s, Give give, std::string& error) {
  int status = 0;
  // The frame's place in the ring is free once the frame it had before is written.
  if (s.frames - s.written >= static_cast<int64_t>(s.jobs.size())) status = s.WriteOldest();
  if (status >= 0 && !s.Failed()) {
    FrameJob& job = s.Job(s.frames);
    give(job);
    job.pts = s.frames;
    job.status = 0;
    if (s.threaded) {
      {
        std::lock_guard<std::mutex> hold(s.lock);
        job.done = false;
        ++s.frames;
      }
      s.changed.notify_all();
    } else {
      FrameEncoder& e = *s.encoders[static_cast<size_t>(s.frames % static_cast<int64_t>(s.encoders.size()))];
      job.status = CodeFrame(e, job, s.scaler);
      job.done = true;
      ++s.frames;
      status = s.WriteOldest();
    }
  }
  if (status < 0 || s.Failed()) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("frame " + std::to_string(s.written), status);
    return false;
  }
  return true;
}

bool Finish(FfmpegWriter& s, std::string& error) {
  int status = 0;
  while (status >= 0 && !s.Failed() && s.written < s.frames) status = s.WriteOldest();
  s.StopThreads();
  // The encoders' ends: whatever they still hold, in decoding order (the order one encoder
  // gives its packets in; FFV1's several hold none).
  std::vector<AVPacket*> packets;
  for (auto& e : s.encoders) {
    if (status < 0 || s.Failed()) break;
    status = avcodec_send_frame(e->codec, nullptr);
    if (status >= 0) status = TakePackets(*e, packets);
  }
  std::stable_sort(packets.begin(), packets.end(),
                   [](const AVPacket* a, const AVPacket* b) { return a->dts < b->dts; });
  if (status >= 0 && !s.Failed()) {
    status = s.WritePackets(packets);
  } else {
    for (AVPacket*& p : packets) av_packet_free(&p);
  }
  if (status >= 0 && !s.Failed()) status = av_write_trailer(s.format);
  if (status >= 0 && !s.Failed()) avio_flush(s.io);
  if (status >= 0 && !s.Failed() && std::fflush(s.file) != 0) s.writeFailure = errno;
  if (status < 0 || s.Failed()) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the end of the video", status);
    return false;
  }
  return true;
}

FfmpegWriter& Writer(void* writer) { return *static_cast<FfmpegWriter*>(writer); }

constexpr VideoPlugin kPlugin = {
    kVideoPluginVersion,
    CASCADIUM_VIDEO_BUILD,
    []() -> void* { return new (std::nothrow) FfmpegWriter; },
    [](void* writer) { delete static_cast<FfmpegWriter*>(writer); },
    [](void* writer, std::FILE* file, const VideoSettings& settings, std::string& error) {
      return Open(Writer(writer), file, settings, error);
    },
    [](void* writer, const RgbImage& image, std::string& error) {
      return AddFrame(Writer(writer), image, error);
    },
    [](void* writer, std::span<const uint8_t, kScreenBytes> pixels,
       const std::array<Rgb, 256>& palette, int scale, std::string& error) {
      return AddScreen(Writer(writer), pixels, palette, scale, error);
    },
    [](void* writer, std::string& error) { return Finish(Writer(writer), error); },
    [](const void* writer) { return static_cast<const FfmpegWriter*>(writer)->frames; },
};

}  // namespace
}  // namespace cascadium

extern "C" __attribute__((visibility("default"))) const cascadium::VideoPlugin*
cascadium_video_plugin() {
  return &cascadium::kPlugin;
}
