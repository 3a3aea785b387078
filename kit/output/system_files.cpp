// SPDX-License-Identifier: MIT
#include "kit/output/system_files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cascadium {

#ifdef _WIN32

// Gives each file operation one form on Windows and one on POSIX, with failures returned as errno
// values, so that callers can handle them alike with strerror.
int PrivateOpenFlags() { return O_BINARY | O_NOINHERIT; }

int SyncFile(int fd) { return _commit(fd) == 0 ? 0 : errno; }

int MoveIntoPlace(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  // Windows reports this failure through GetLastError and not errno, so the likely codes are
  // translated by hand. Any other becomes EIO, which keeps a failure from looking like the 0 of
  // success.
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

#else

int PrivateOpenFlags() { return O_CLOEXEC; }

int SyncFile(int fd) { return fsync(fd) == 0 ? 0 : errno; }

int MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void UseBinaryStandardStreams() {}

#endif

}  // namespace cascadium
