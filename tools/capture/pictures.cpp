// SPDX-License-Identifier: MIT
#include "tools/capture/pictures.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "kit/present/colour.h"

namespace cascadium {
namespace {

constexpr int kDisplayRows = 240;  // the 4:3 shape of 320 columns

// The source row a display row shows when rows are picked, not blended.
int NearestSourceRow(int displayRow, int displayRows) {
  // Takes the middle of the display row, row + 0.5, scaled to source rows and rounded down;
  // doubling both sides keeps it in integers. With 240 display rows over 200 source rows, rows 0
  // to 5 show source rows 0, 1, 2, 2, 3 and 4.
  return (2 * displayRow + 1) * kScreenHeight / (2 * displayRows);
}

// giflib reports a failed allocation by its own code; it is the run's, not the file's.
void ThrowIfOutOfMemory(int gifError) {
  if (gifError == E_GIF_ERR_NOT_ENOUGH_MEM || gifError == D_GIF_ERR_NOT_ENOUGH_MEM) {
    throw std::bad_alloc();
  }
}

}  // namespace

struct GifOutput {
  // giflib's output callback: UserData is the recorder that Open hands to EGifOpen. Returning
  // fewer bytes than asked makes the library's call fail.
  static int Write(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* recorder = static_cast<GifRecorder*>(gif->UserData);
    const size_t size = static_cast<size_t>(length);
    if (std::fwrite(bytes, 1, size, recorder->file_) == size) return length;
    // The first failure is kept, since later ones may have another errno. EIO stands in for an
    // errno of 0, because 0 in writeError_ means no failure.
    if (recorder->writeError_ == 0) recorder->writeError_ = errno != 0 ? errno : EIO;
    return 0;
  }
  // Why the file could not be written: the system's reason where a write failed (a full disk,
  // the size limit), giflib's own words otherwise.
  static std::string Failure(const GifRecorder& recorder, int gifError) {
    if (recorder.writeError_ != 0) return std::strerror(recorder.writeError_);
    return GifErrorString(gifError);
  }
};

// Cleans up a recorder that Close has not ended. The encoder goes first, because closing it still
// writes through file_.
GifRecorder::~GifRecorder() {
  if (gif_ != nullptr) {
    int status = 0;
    EGifCloseFile(static_cast<GifFileType*>(gif_), &status);
  }
  if (file_ != nullptr) std::fclose(file_);
}

bool GifRecorder::Open(int fileDescriptor, int scale, std::string& error) {
  int status = 0;
  file_ = fdopen(fileDescriptor, "wb");
  if (file_ == nullptr) {
    // Saved first, because close can change errno; a failed fdopen leaves the descriptor open, so
    // it is closed here.
    const int failure = errno;
    close(fileDescriptor);
    if (failure == ENOMEM) throw std::bad_alloc();
    error = std::string("cannot start the GIF encoder: ") + std::strerror(failure);
    return false;
  }
  GifFileType* gif = EGifOpen(this, GifOutput::Write, &status);
  if (gif == nullptr) {
    ThrowIfOutOfMemory(status);
    error = std::string("cannot start the GIF encoder: ") + GifErrorString(status);
    return false;
  }
  // From here a failed return leaves gif_ and file_ set for Close or the destructor to release.
  gif_ = gif;
  scale_ = scale;
  line_.resize(size_t(kScreenWidth) * scale);
  // Extension blocks belong to GIF89a, and the version goes out with the screen descriptor, so it
  // is set before that.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kScreenWidth * scale, kDisplayRows * scale, 8, 0, nullptr) ==
      GIF_ERROR) {
    ThrowIfOutOfMemory(gif->Error);
    error = GifOutput::Failure(*this, gif->Error);
    return false;
  }
  // Loop for ever, as shared animations do.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', '1'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    ThrowIfOutOfMemory(gif->Error);
    error = GifOutput::Failure(*this, gif->Error);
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
  // 256 is a power of two, as giflib demands, so a null map here means memory ran out.
  if (map == nullptr) throw std::bad_alloc();
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = hundredths;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  size_t length = EGifGCBToExtension(&control, extension);
  const int width = kScreenWidth * scale_;
  const int rows = kDisplayRows * scale_;
  // The graphics control extension applies to the image after it, so it must go out first.
  bool ok =
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_ERROR &&
      EGifPutImageDesc(gif, 0, 0, width, rows, false, map) != GIF_ERROR;
  GifFreeMapObject(map);  // the image took a copy
  for (int row = 0; ok && row < rows; ++row) {
    const uint8_t* source = display.pixels.data() + NearestSourceRow(row, rows) * kScreenWidth;
    // At scale 2, x 0 and 1 take source pixel 0, and x 2 and 3 take pixel 1.
    for (int x = 0; x < width; ++x) line_[size_t(x)] = source[x / scale_];
    ok = EGifPutLine(gif, line_.data(), width) != GIF_ERROR;
  }
  if (!ok) {
    ThrowIfOutOfMemory(gif->Error);
    error = GifOutput::Failure(*this, gif->Error);
  }
  return ok;
}

bool GifRecorder::Close(std::string& error) {
  int status = 0;
  auto* gif = static_cast<GifFileType*>(gif_);
  // Cleared before closing, as file_ is below, so the destructor does not release either again.
  // Needs an Open that succeeded.
  gif_ = nullptr;
  const bool encoded = EGifCloseFile(gif, &status) != GIF_ERROR;
  std::FILE* file = file_;
  file_ = nullptr;
  // fclose flushes what stdio still buffers, so a full disk may show up here first; an earlier
  // reason is kept.
  if (std::fclose(file) != 0 && writeError_ == 0) writeError_ = errno;
  if (!encoded || writeError_ != 0) {
    ThrowIfOutOfMemory(status);
    error = GifOutput::Failure(*this, status);
    return false;
  }
  return true;
}

}  // namespace cascadium
