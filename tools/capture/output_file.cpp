#include "tools/capture/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "tools/cli/message.h"

namespace cascadium {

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
  std::vector<char> name(path.begin(), path.end());
  const char kSuffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof(kSuffix));
  // Room for the name first: once the file exists, nothing may fail before it is recorded.
  temporary_.reserve(name.size());
  int fd = mkstemp(name.data());
  if (fd < 0 && errno == ENOMEM) throw std::bad_alloc();
  if (fd < 0) {
    error = "cannot write " + Printable(path) + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  // mkstemp makes the file private; give it the mode any newly created file would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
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
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) failure = errno;
  if (std::fclose(file_) != 0 && failure == 0) failure = errno;
  file_ = nullptr;
  if (failure == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) failure = errno;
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
