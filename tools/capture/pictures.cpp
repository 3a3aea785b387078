#include "tools/capture/pictures.h"

#include <gif_lib.h>

#include <algorithm>
#include <new>
#include <string_view>

#include "kit/present/colour.h"

namespace cascadium {
namespace {

constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns

// The source row a display row shows when rows are picked, not blended.
int NearestSourceRow(int displayRow, int displayRows) {
  return (2 * displayRow + 1) * kScreenHeight / (2 * displayRows);
}

// giflib reports a failed allocation by its own code; it is the run's, not the file's.
void ThrowIfOutOfMemory(int gifError) {
  if (gifError == E_GIF_ERR_NOT_ENOUGH_MEM || gifError == D_GIF_ERR_NOT_ENOUGH_MEM) {
    throw std::bad_alloc();
  }
}

}  // namespace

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
  gif_ = gif;
  scale_ = scale;
  line_.resize(size_t(kScreenWidth) * scale);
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
  GifFreeMapObject(map);  // the image took a copy
  for (int row = 0; ok && row < rows; ++row) {
    const uint8_t* source = display.pixels.data() + NearestSourceRow(row, rows) * kScreenWidth;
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
  gif_ = nullptr;
  if (EGifCloseFile(gif, &status) == GIF_ERROR) {
    ThrowIfOutOfMemory(status);
    error = std::string("GIF: ") + GifErrorString(status);
    return false;
  }
  return true;
}

}  // namespace cascadium
