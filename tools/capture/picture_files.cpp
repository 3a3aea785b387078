#include "tools/capture/picture_files.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>

#include "platform/colour.h"

namespace cascadium {

bool WritePng(std::FILE* file, const RgbImage& image, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot start the PNG encoder";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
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

GifRecorder::~GifRecorder() {
  if (gif_ != nullptr) {
    int status = 0;
    EGifCloseFile(static_cast<GifFileType*>(gif_), &status);
  }
}

bool GifRecorder::Open(int fileDescriptor, std::string& error) {
  int status = 0;
  GifFileType* gif = EGifOpenFileHandle(fileDescriptor, &status);
  if (gif == nullptr) {
    error = std::string("cannot start the GIF encoder: ") + GifErrorString(status);
    return false;
  }
  gif_ = gif;
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kScreenWidth, kDisplayRows, 8, 0, nullptr) == GIF_ERROR) {
    error = std::string("GIF: ") + GifErrorString(gif->Error);
    return false;
  }
  // Loop for ever, as shared animations do.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', '1'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    error = std::string("GIF: ") + GifErrorString(gif->Error);
    return false;
  }
  return true;
}

bool GifRecorder::AddFrame(const Display& display, int hundredths, std::string& error) {
  auto* gif = static_cast<GifFileType*>(gif_);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Expand6To8(display.dac.entries[i][0]), Expand6To8(display.dac.entries[i][1]),
                  Expand6To8(display.dac.entries[i][2])};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = hundredths;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  size_t length = EGifGCBToExtension(&control, extension);
  bool ok = map != nullptr &&
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
                GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, kScreenWidth, kDisplayRows, false, map) != GIF_ERROR;
  for (int row = 0; ok && row < kDisplayRows; ++row) {
    auto* line = const_cast<GifPixelType*>(display.pixels.data() +
                                           NearestSourceRow(row, kDisplayRows) * kScreenWidth);
    ok = EGifPutLine(gif, line, kScreenWidth) != GIF_ERROR;
  }
  GifFreeMapObject(map);
  if (!ok) error = std::string("GIF: ") + GifErrorString(gif->Error);
  return ok;
}

bool GifRecorder::Close(std::string& error) {
  int status = 0;
  auto* gif = static_cast<GifFileType*>(gif_);
  gif_ = nullptr;
  if (EGifCloseFile(gif, &status) == GIF_ERROR) {
    error = std::string("GIF: ") + GifErrorString(status);
    return false;
  }
  return true;
}

}  // namespace cascadium
