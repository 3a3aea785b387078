// SPDX-License-Identifier: MIT
#include "kit/output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "kit/cli/message.h"
#include "kit/output/system_files.h"

namespace cascadium {
namespace {

// Names a crashed run may have left behind beside the target, before giving up.
constexpr int kTemporaryNameAttempts = 100;

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  // The rename at the end would put a plain file in the place of a directory's name, or of a
  // device's or a pipe's (as root, /dev/null itself): only regular files are replaced.
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    error = "cannot write " + Printable(path) + ": " +
            (S_ISDIR(existing.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  // The file is created with the mode any new file gets, from the process's umask, which the
  // system applies itself: no host has to report the umask truly (emscripten's does not). A name
  // in use is passed over. Each name is whole before its file exists, so nothing may fail
  // between the file's creation and its being recorded.
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryNameAttempts; ++attempt) {
    temporary_ = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | PrivateOpenFlags(), 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int failure = errno;
    temporary_.clear();
    if (failure == ENOMEM) throw std::bad_alloc();
    error = "cannot write " + Printable(path) + ": " + std::strerror(failure);
    return false;
  }
  // A file replaced keeps its permissions, as an editor's save does: a file made read-only
  // stays so. Its set-user-ID and like bits are not carried over to what this program wrote.
  const bool replacing = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
#ifdef _WIN32
  // Windows keeps no mode bits of this kind: a read-only file refuses the replacing move.
  static_cast<void>(replacing);
  if (false) {
#else
  if (replacing && fchmod(fd, existing.st_mode & 0777) != 0) {
#endif
    const int failure = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    error = "cannot write " + Printable(path) + ": " + std::strerror(failure);
    return false;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int failure = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    if (failure == ENOMEM) throw std::bad_alloc();
    error = "cannot write " + Printable(path) + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  if (std::fwrite(data, 1, size, file_) != size) {
    error = "cannot write " + Printable(path_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  int failure = 0;
  if (std::fflush(file_) != 0) failure = errno;
  if (failure == 0) failure = SyncFile(fileno(file_));
  if (std::fclose(file_) != 0 && failure == 0) failure = errno;
  file_ = nullptr;
  if (failure == 0) failure = MoveIntoPlace(temporary_, path_);
  if (failure == 0) {
    temporary_.clear();
    return true;
  }
  error = "cannot write " + Printable(path_) + ": " + std::strerror(failure);
  Discard();
  return false;
}

void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace cascadium
