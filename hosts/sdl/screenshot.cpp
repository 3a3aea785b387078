// SPDX-License-Identifier: MIT
#include "hosts/sdl/screenshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <cstring>
#include <vector>

#include "kit/cli/message.h"
#include "kit/output/output_identity.h"
#include "kit/output/system_files.h"
#include "kit/still/still.h"

namespace cascadium {
namespace {

// Turns a screen snapshot into a PNG and gives it the next numbered name in a directory without
// replacing a file there. The picture is first written, flushed and synced under a temporary
// dotted name, and only a complete file is then linked or moved to its final name. The number
// comes from scanning the directory once and then counting up past names taken meanwhile. A
// separate check applies the same naming pattern to a recording's path, so that a clash can be
// reported beforehand.
constexpr int kDigits = 4;

// Whether `name` is cascadium-<edition>-NNNN.png, NNNN being four digits or more: a name a
// screenshot takes, or one that counts among the numbers taken.
bool IsNumberedName(std::string_view name, const std::string& prefix) {
  // The length test comes first so that the substr calls stay in range: a 14-character prefix
  // needs a name of at least 22, for four digits and ".png".
  if (name.size() < prefix.size() + kDigits + 4 || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - 4) != ".png") {
    return false;
  }
  for (char c : name.substr(prefix.size(), name.size() - prefix.size() - 4)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The highest NNNN of the directory's cascadium-<edition>-NNNN.png, or 0.
long HighestTaken(const std::string& directory, const std::string& prefix) {
  long highest = 0;
  DIR* dir = opendir(directory.c_str());
  // An unreadable directory counts as empty; numbering then starts at 1, and the refusal to
  // replace still steps over names in use.
  if (dir == nullptr) return 0;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() < prefix.size() + kDigits + 4 || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - 4) != ".png") {
      continue;
    }
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    long number = 0;
    auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars takes a leading minus and stops at the first non-digit, so both are ruled out
    // here. A number too large for long fails and is passed over. With 0003 and 0010 present the
    // result is 10: gaps are not filled.
    if (failed == std::errc{} && end == digits.data() + digits.size() && digits[0] != '+' &&
        digits[0] != '-') {
      highest = std::max(highest, number);
    }
  }
  closedir(dir);
  return highest;
}

std::string Numbered(const std::string& prefix, long number) {
  std::string digits = std::to_string(number);
  // 7 becomes 0007 and 12345 stays as it is; the test also keeps the unsigned subtraction from
  // wrapping.
  if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
  return prefix + digits + ".png";
}

std::string Failure(const std::string& directory, int error) {
  return "cannot save a screenshot in " + directory + ": " + std::strerror(error);
}

}  // namespace

std::string ScreenshotsMayTake(const std::string& path, const std::string& directory,
                               std::string_view edition) {
  const std::optional<FileIdentity> file = IdentifyFile(path);
  struct stat folder {};
  if (!file || stat(directory.empty() ? "." : directory.c_str(), &folder) != 0) return {};
  // Comparing device and inode rather than text recognises one directory under two spellings, such
  // as a relative and an absolute path.
  if (file->folderDevice != folder.st_dev || file->folderInode != folder.st_ino ||
      !IsNumberedName(file->name, "cascadium-" + std::string(edition) + "-")) {
    return {};
  }
  return "--record '" + Printable(path) + "' is in --screenshot-dir '" + Printable(directory) +
         "' under a name its screenshots take; choose another name or directory";
}

RgbImage SquarePixelImage(const ScreenSnapshot& screen, int scale) {
  const RgbImage plain = ScreenImage(screen.pixels, screen.palette);
  RgbImage image;
  image.width = plain.width * scale;
  image.height = plain.height * scale;
  image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Integer division repeats each source pixel: at scale 4, x = 9 and y = 5 read column 2 of
      // row 1.
      const size_t source = size_t(y / scale) * size_t(plain.width) + size_t(x / scale);
      const uint8_t* from = &plain.rgb[source * 3];
      std::copy_n(from, 3, &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3]);
    }
  }
  return image;
}

ScreenshotResult SaveScreenshot(const ScreenSnapshot& screen, const std::string& directory,
                                std::string_view edition, PictureAspect aspect) {
  const RgbImage image = aspect == PictureAspect::kSquare
                             ? SquarePixelImage(screen, kScreenshotScale)
                             : DisplayShapeImage(screen.pixels, screen.palette, kScreenshotScale);
  const std::string prefix = "cascadium-" + std::string(edition) + "-";
  const std::string folder = directory.empty() ? "." : directory;
#ifdef _WIN32
  // No mkstemp: a name of this process's own, the first one free.
  int fd = -1;
  std::string temporaryName;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporaryName = folder + "/." + prefix + std::to_string(getpid()) + "-" +
                    std::to_string(attempt);
    fd = _open(temporaryName.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    // Only a name already in use is worth another attempt; other errors would just repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {{}, Failure(folder, errno)};
  std::vector<char> temporary(temporaryName.begin(), temporaryName.end());
  temporary.push_back('\0');
#else
  // The temporary file sits in the target folder because links and renames cannot cross file
  // systems. Its leading dot keeps it out of the numbered names.
  std::string temporaryName = folder + "/." + prefix + "XXXXXX";
  std::vector<char> temporary(temporaryName.begin(), temporaryName.end());
  temporary.push_back('\0');
  // mkstemp overwrites the X's in place, so from here on the buffer, not temporaryName, holds the
  // real name.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return {{}, Failure(folder, errno)};
  // mkstemp makes the file private; the picture gets the mode any new file would have.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
#endif
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved first, since close and unlink may change errno.
    const int error = errno;
    close(fd);
    unlink(temporary.data());
    return {{}, Failure(folder, error)};
  }
  std::string error;
  bool written = WritePng(file, image, error);
  int failure = 0;
  if (written && std::fflush(file) != 0) failure = errno;
  if (written && failure == 0) failure = SyncFile(fileno(file));
  // fclose runs whatever happened before, to release the descriptor, but its error counts only if
  // no earlier one was kept.
  if (std::fclose(file) != 0 && failure == 0) failure = errno;
  ScreenshotResult result;
  if (!written) {
    result.error = "cannot save a screenshot in " + folder + ": " + error;
  } else if (failure != 0) {
    result.error = Failure(folder, failure);
  } else {
    // A link never replaces a name, so a picture another program took a moment ago stays.
    for (long number = HighestTaken(folder, prefix) + 1;; ++number) {
      const std::string name = Numbered(prefix, number);
      const std::string path = folder + "/" + name;
#ifdef _WIN32
      // A move that refuses to replace: a picture another program took a moment ago stays.
      if (MoveFileExA(temporary.data(), path.c_str(), 0)) {
        result.path = directory.empty() || directory == "." ? name : path;
        return result;
      }
      const DWORD why = GetLastError();
      if (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS) continue;
      // Windows error codes are not errno values, so they are mapped to ones strerror can
      // describe.
      result.error = Failure(folder, why == ERROR_ACCESS_DENIED ? EACCES : EIO);
      break;
#else
      if (link(temporary.data(), path.c_str()) == 0) {
        result.path = directory.empty() || directory == "." ? name : path;
        break;
      }
      if (errno == EEXIST) continue;
      // A file system without links: a rename that refuses to replace.
      if ((errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) &&
          renameat2(AT_FDCWD, temporary.data(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        result.path = directory.empty() || directory == "." ? name : path;
        // The rename used up the temporary name, so there is nothing left to unlink.
        return result;
      }
      // errno is now the rename's if one was tried, so a name taken in between moves on to the
      // next number.
      if (errno == EEXIST) continue;
      result.error = Failure(folder, errno);
      break;
#endif
    }
  }
  // After a successful link this drops only the extra name and the picture stays; after a failure
  // it deletes the file.
  unlink(temporary.data());
  return result;
}

}  // namespace cascadium
