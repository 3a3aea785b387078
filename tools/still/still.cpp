#include "tools/still/still.h"

#include <png.h>
#include <strings.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <string_view>

#include "hosts/present/colour.h"

namespace cascadium {
namespace {

constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns

struct PngFailure {
  bool outOfMemory = false;
};

// libpng says "Out of memory", or zlib's "insufficient memory", when an allocation fails; any
// other failure is the file's. Nothing may be allocated here, and the handler must not return.
[[noreturn]] void RecordPngFailure(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  const std::string_view text = message != nullptr ? message : "";
  for (size_t i = 0; i + 6 <= text.size(); ++i) {
    failure->outOfMemory = failure->outOfMemory || strncasecmp(text.data() + i, "memory", 6) == 0;
  }
  png_longjmp(png, 1);
}

// A warning is the library coping (a text chunk it could not make room for, say); the tool
// prints nothing that is not a failure.
void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

RgbImage ScreenImage(std::span<const uint8_t, kScreenBytes> pixels,
                     const std::array<Rgb, 256>& palette) {
  RgbImage image{kScreenWidth, kScreenHeight, {}};
  image.rgb.resize(size_t(kScreenBytes) * 3);
  for (int i = 0; i < kScreenBytes; ++i) {
    const Rgb& c = palette[pixels[size_t(i)]];
    for (int k = 0; k < 3; ++k) image.rgb[size_t(i) * 3 + k] = Expand6To8(c[k]);
  }
  return image;
}

RgbImage ScreenImage(const Display& display) {
  return ScreenImage(display.pixels, display.dac.entries);
}

RgbImage DisplayShapeImage(std::span<const uint8_t, kScreenBytes> pixels,
                           const std::array<Rgb, 256>& palette, int scale) {
  RgbImage source = ScreenImage(pixels, palette);
  RgbImage image{kScreenWidth * scale, kDisplayRows * scale, {}};
  image.rgb.resize(size_t(image.width) * image.height * 3);
  // Display row t covers source rows [t * 200 / H, (t + 1) * 200 / H); weigh each source row by
  // how much of it lies inside, in units of 1 / H of a source row.
  const int rows = image.height;
  for (int t = 0; t < rows; ++t) {
    int begin = t * kScreenHeight;  // in 1/rows units
    int end = begin + kScreenHeight;
    for (int x = 0; x < image.width; ++x) {
      int sx = x / scale;
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int y = begin / rows; y * rows < end; ++y) {
          int overlap = std::min(end, (y + 1) * rows) - std::max(begin, y * rows);
          sum += overlap * source.rgb[(size_t(y) * kScreenWidth + sx) * 3 + k];
        }
        image.rgb[(size_t(t) * image.width + x) * 3 + k] =
            static_cast<uint8_t>((sum + kScreenHeight / 2) / kScreenHeight);
      }
    }
  }
  return image;
}

RgbImage DisplayShapeImage(const Display& display, int scale) {
  return DisplayShapeImage(display.pixels, display.dac.entries, scale);
}

bool WritePng(std::FILE* file, const RgbImage& image, std::string& error) {
  PngFailure failure;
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
    error = "the PNG encoder failed";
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

}  // namespace cascadium
