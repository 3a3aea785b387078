// SPDX-License-Identifier: MIT
// PNG files of the stills, through libpng.
#include <png.h>
#include <strings.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string_view>

#include "kit/still/still.h"

namespace cascadium {
namespace {

struct PngFailure {
  bool outOfMemory = false;
  int writeError = 0;  // errno as the failure found it
  char message[128] = {};
};

// libpng says "Out of memory", or zlib's "insufficient memory", when an allocation fails; any
// other failure is the file's. Nothing may be allocated here, and the handler must not return.
[[noreturn]] void RecordPngFailure(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->writeError = errno;
  const std::string_view text = message != nullptr ? message : "";
  text.copy(failure->message, sizeof failure->message - 1);
  for (size_t i = 0; i + 6 <= text.size(); ++i) {
    failure->outOfMemory = failure->outOfMemory || strncasecmp(text.data() + i, "memory", 6) == 0;
  }
  png_longjmp(png, 1);
}

// A warning is the library coping (a text chunk it could not make room for, say); the tool
// prints nothing that is not a failure.
void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(std::FILE* file, const RgbImage& image, std::string& error) {
  PngFailure failure;
  errno = 0;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, RecordPngFailure, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // The library's structures are all it allocates here.
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (failure.outOfMemory) throw std::bad_alloc();
    // libpng's writes are the stream's, so a failed one left the system's reason in errno.
    error = failure.writeError != 0 ? std::strerror(failure.writeError)
                                    : "the PNG encoder failed: " + std::string(failure.message);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + size_t(y) * image.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {

// The rest of a read that png_image_begin_read_* has begun.
std::optional<RgbImage> FinishReadingPng(png_image& image, std::string& error) {
  image.format = PNG_FORMAT_RGB;
  RgbImage picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

}  // namespace

std::optional<RgbImage> ReadPng(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = image.message;
    return std::nullopt;
  }
  return FinishReadingPng(image, error);
}

std::optional<RgbImage> ReadPng(std::span<const uint8_t> bytes, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    error = image.message;
    return std::nullopt;
  }
  return FinishReadingPng(image, error);
}

}  // namespace cascadium
