// SPDX-License-Identifier: MIT
#include "kit/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "kit/cli/message.h"

namespace cascadium {
namespace {

constexpr int kIoBufferBytes = 1 << 16;
// H.264's rate factor when none is asked for: the pixels' sharp edges stay clean.
constexpr int kDefaultH264Quality = 10;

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

}  // namespace

struct VideoWriter::State {
  std::FILE* file = nullptr;
  std::string name;
  int width = 0;
  int height = 0;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;  // the frames' layout, which the encoder takes
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int64_t frames = 0;
  int writeFailure = 0;  // the errno of the first failed write to the file
  bool headerWritten = false;

  ~State() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      format->pb = nullptr;
      avformat_free_context(format);
    }
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // The line for a failure of the library or of the file beneath it.
  std::string Failure(const std::string& what, int code) const {
    if (writeFailure != 0) return "cannot write " + Printable(name) + ": " + std::strerror(writeFailure);
    if (io != nullptr && io->error < 0 && code == 0) code = io->error;
    return "cannot write " + Printable(name) + ": " + what + ": " + AvErrorText(code);
  }

  bool Failed() const { return writeFailure != 0 || (io != nullptr && io->error < 0); }

  // Takes every packet the encoder has ready into the file.
  int Drain() {
    for (;;) {
      int status = avcodec_receive_packet(codec, packet);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return 0;
      if (status < 0) return status;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      status = av_interleaved_write_frame(format, packet);
      if (status < 0) return status;
      if (Failed()) return AVERROR(EIO);
    }
  }
};

namespace {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using IoBytes = const uint8_t*;
#else
using IoBytes = uint8_t*;
#endif

int WriteToFile(void* opaque, IoBytes bytes, int size) {
  auto* state = static_cast<VideoWriter::State*>(opaque);
  if (state->writeFailure != 0) return AVERROR(state->writeFailure);
  if (std::fwrite(bytes, 1, static_cast<size_t>(size), state->file) != static_cast<size_t>(size)) {
    state->writeFailure = errno != 0 ? errno : EIO;
    return AVERROR(state->writeFailure);
  }
  return size;
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  auto* state = static_cast<VideoWriter::State*>(opaque);
  if (whence == AVSEEK_SIZE) {
    if (std::fflush(state->file) != 0) return AVERROR(errno);
    struct stat info {};
    if (fstat(fileno(state->file), &info) != 0) return AVERROR(errno);
    return info.st_size;
  }
  if (fseeko(state->file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(state->file);
}

}  // namespace

VideoWriter::VideoWriter() : state_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() = default;

int64_t VideoWriter::FramesWritten() const { return state_->frames; }

bool VideoWriter::Open(std::FILE* file, const VideoSettings& settings, std::string& error) {
  State& s = *state_;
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
  const bool lossless = settings.format == VideoFormat::kFfv1Matroska ||
                        (settings.format == VideoFormat::kVp9WebM &&
                         settings.quality == kDefaultVideoQuality);
  // RGB as each lossless encoder takes it: FFV1 packed as blue, green, red and a spare byte;
  // VP9 as planes of green, blue and red.
  s.pixels = settings.format == VideoFormat::kFfv1Matroska ? AV_PIX_FMT_BGR0
             : lossless                                    ? AV_PIX_FMT_GBRP
                                                           : AV_PIX_FMT_YUV420P;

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
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  s.stream = avformat_new_stream(s.format, nullptr);
  s.codec = avcodec_alloc_context3(encoder);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (s.stream == nullptr || s.codec == nullptr || s.frame == nullptr || s.packet == nullptr) {
    throw std::bad_alloc();
  }
  AVCodecContext& c = *s.codec;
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
  c.thread_count = 4;
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  switch (settings.format) {
    case VideoFormat::kFfv1Matroska:
      av_dict_set(&options, "level", "3", 0);
      av_dict_set(&options, "slices", "4", 0);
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
  status = avcodec_open2(s.codec, encoder, &options);
  av_dict_free(&options);
  if (status < 0) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("cannot start the " + encoderName + " encoder", status);
    return false;
  }
  s.stream->time_base = c.time_base;
  s.stream->avg_frame_rate = c.framerate;
  s.stream->sample_aspect_ratio = c.sample_aspect_ratio;
  status = avcodec_parameters_from_context(s.stream->codecpar, s.codec);
  if (status < 0) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the stream", status);
    return false;
  }
  s.frame->format = c.pix_fmt;
  s.frame->width = c.width;
  s.frame->height = c.height;
  status = av_frame_get_buffer(s.frame, 0);
  if (status < 0) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the frame", status);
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
  return true;
}

bool VideoWriter::AddFrame(const RgbImage& image, std::string& error) {
  State& s = *state_;
  if (image.width != s.width || image.height != s.height) {
    error = "cannot write " + Printable(s.name) + ": a frame of " + std::to_string(image.width) +
            " x " + std::to_string(image.height) + " in a video of " + std::to_string(s.width) +
            " x " + std::to_string(s.height);
    return false;
  }
  int status = av_frame_make_writable(s.frame);
  if (status < 0) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("the frame", status);
    return false;
  }
  if (s.pixels == AV_PIX_FMT_BGR0) {
    for (int y = 0; y < s.height; ++y) {
      const uint8_t* rgb = image.rgb.data() + size_t(y) * size_t(s.width) * 3;
      uint8_t* out = s.frame->data[0] + ptrdiff_t(y) * s.frame->linesize[0];
      for (int x = 0; x < s.width; ++x) {
        out[4 * x] = rgb[3 * x + 2];
        out[4 * x + 1] = rgb[3 * x + 1];
        out[4 * x + 2] = rgb[3 * x];
        out[4 * x + 3] = 0;
      }
    }
  } else if (s.pixels == AV_PIX_FMT_GBRP) {
    for (int y = 0; y < s.height; ++y) {
      const uint8_t* rgb = image.rgb.data() + size_t(y) * size_t(s.width) * 3;
      uint8_t* green = s.frame->data[0] + ptrdiff_t(y) * s.frame->linesize[0];
      uint8_t* blue = s.frame->data[1] + ptrdiff_t(y) * s.frame->linesize[1];
      uint8_t* red = s.frame->data[2] + ptrdiff_t(y) * s.frame->linesize[2];
      for (int x = 0; x < s.width; ++x) {
        red[x] = rgb[3 * x];
        green[x] = rgb[3 * x + 1];
        blue[x] = rgb[3 * x + 2];
      }
    }
  } else {
    const uint8_t* source[1] = {image.rgb.data()};
    const int stride[1] = {s.width * 3};
    sws_scale(s.scaler, source, stride, 0, s.height, s.frame->data, s.frame->linesize);
  }
  s.frame->pts = s.frames;
  status = avcodec_send_frame(s.codec, s.frame);
  if (status >= 0) status = s.Drain();
  if (status < 0 || s.Failed()) {
    ThrowIfOutOfMemory(status);
    error = s.Failure("frame " + std::to_string(s.frames + 1), status);
    return false;
  }
  ++s.frames;
  return true;
}

bool VideoWriter::Finish(std::string& error) {
  State& s = *state_;
  int status = avcodec_send_frame(s.codec, nullptr);
  if (status >= 0) status = s.Drain();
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

}  // namespace cascadium
