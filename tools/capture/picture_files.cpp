/*
 * Encodes one image as a PNG through libpng, and a run's frames as a looping GIF through giflib.
 * In both, a failed allocation is thrown as std::bad_alloc, while other failures return false with
 * a message in `error`. A GifRecorder is opened once, given its frames in order and then closed;
 * between calls it keeps the encoder's handle, the scale and a buffer for one line.
 */
#include "tools/capture/picture_files.h"

#include <gif_lib.h>
#include <png.h>
#include <strings.h>

#include <csetjmp>
#include <new>
#include <string_view>

#include "hosts/present/colour.h"

namespace cascadium {
namespace {

// Lives in WritePng's frame and carries the reason for a failure across the long jump, which can
// itself pass only a number.
struct PngFailure {
  bool outOfMemory = false;
};

// libpng says "Out of memory", or zlib's "insufficient memory", when an allocation fails; any
// other failure is the file's. Nothing may be allocated here, and the handler must not return.
[[noreturn]] void RecordPngFailure(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  const std::string_view text = message != nullptr ? message : "";
  // Looks for "memory" in any case at each position. In "Out of memory", 13 characters long, it is
  // found at i = 7, the last one tried; a text under six characters is not searched.
  for (size_t i = 0; i + 6 <= text.size(); ++i) {
    failure->outOfMemory = failure->outOfMemory || strncasecmp(text.data() + i, "memory", 6) == 0;
  }
  png_longjmp(png, 1);
}

// A warning is the library coping (a text chunk it could not make room for, say); the tool
// prints nothing that is not a failure.
void IgnorePngWarning(png_structp, png_const_charp) {}

// giflib reports a failed allocation by its own code; it is the run's, not the file's.
void ThrowIfOutOfMemory(int gifError) {
  if (gifError == E_GIF_ERR_NOT_ENOUGH_MEM || gifError == D_GIF_ERR_NOT_ENOUGH_MEM) {
    throw std::bad_alloc();
  }
}

}  // namespace

bool WritePng(std::FILE* file, const RgbImage& image, std::string& error) {
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, RecordPngFailure, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null `png` ends up here too, and libpng's destroy call accepts it.
  if (info == nullptr) {
    // The library's structures are all it allocates here.
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  // libpng's errors come back here through RecordPngFailure. The jump runs no destructors, so
  // nothing between here and the end may own memory. `png` and `info` are set before this point
  // and not changed after it, so they can still be used for the clean-up.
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
    // Rows are packed without padding, three bytes a pixel: at width 320, row 2 starts at byte
    // 1920.
    png_write_row(png, image.rgb.data() + size_t(y) * image.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Acts only when Close was not reached; there is no caller to tell about a failure here.
GifRecorder::~GifRecorder() {
  if (gif_ != nullptr) {
    int status = 0;
    EGifCloseFile(static_cast<GifFileType*>(gif_), &status);
  }
}

bool GifRecorder::Open(int fileDescriptor, int scale, std::string& error) {
  int status = 0;
  GifFileType* gif = EGifOpenFileHandle(fileDescriptor, &status);
  if (gif == nullptr) {
    ThrowIfOutOfMemory(status);
    error = std::string("cannot start the GIF encoder: ") + GifErrorString(status);
    return false;
  }
  // Stored before anything is written, so that after a failure below the destructor still closes
  // the encoder.
  gif_ = gif;
  scale_ = scale;
  line_.resize(size_t(kScreenWidth) * scale);
  // The loop and delay blocks belong to GIF89a, and the version goes out with the screen
  // descriptor, so it must be set first.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kScreenWidth * scale, kDisplayRows * scale, 8, 0, nullptr) ==
      GIF_ERROR) {
    ThrowIfOutOfMemory(gif->Error);
    error = std::string("GIF: ") + GifErrorString(gif->Error);
    return false;
  }
  // Loop for ever, as shared animations do.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', '1'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    ThrowIfOutOfMemory(gif->Error);
    error = std::string("GIF: ") + GifErrorString(gif->Error);
    return false;
  }
  return true;
}

// Each frame carries its own 256 colours, taken from the palette as it stands now, so palette
// changes during the run are kept.
bool GifRecorder::AddFrame(const Display& display, int hundredths, std::string& error) {
  auto* gif = static_cast<GifFileType*>(gif_);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Expand6To8(display.dac.entries[i][0]), Expand6To8(display.dac.entries[i][1]),
                  Expand6To8(display.dac.entries[i][2])};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (map == nullptr) throw std::bad_alloc();
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = hundredths;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  size_t length = EGifGCBToExtension(&control, extension);
  const int width = kScreenWidth * scale_;
  const int rows = kDisplayRows * scale_;
  bool ok =
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_ERROR &&
      EGifPutImageDesc(gif, 0, 0, width, rows, false, map) != GIF_ERROR;
  // Freed before `ok` is tested, so the throw below cannot leak it.
  GifFreeMapObject(map);  // the image took a copy
  for (int row = 0; ok && row < rows; ++row) {
    const uint8_t* source = display.pixels.data() + NearestSourceRow(row, rows) * kScreenWidth;
    // Repeats each source pixel: at scale 3, x 0 to 2 read column 0, and 3 to 5 column 1.
    for (int x = 0; x < width; ++x) line_[size_t(x)] = source[x / scale_];
    ok = EGifPutLine(gif, line_.data(), width) != GIF_ERROR;
  }
  if (!ok) {
    ThrowIfOutOfMemory(gif->Error);
    error = std::string("GIF: ") + GifErrorString(gif->Error);
  }
  return ok;
}

bool GifRecorder::Close(std::string& error) {
  int status = 0;
  auto* gif = static_cast<GifFileType*>(gif_);
  // Cleared first, so the destructor does not close the handle a second time, even when this close
  // fails or throws.
  gif_ = nullptr;
  if (EGifCloseFile(gif, &status) == GIF_ERROR) {
    ThrowIfOutOfMemory(status);
    error = std::string("GIF: ") + GifErrorString(status);
    return false;
  }
  return true;
}

}  // namespace cascadium
