// SPDX-License-Identifier: MIT
#include "kit/output/output_room.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/statvfs.h>
#endif

#include <limits>

#include "kit/cli/message.h"

namespace cascadium {
namespace {

// Compares the bytes an output needs with what the system allows and words the refusal. The path
// is cut down to its folder, since the file itself may not exist yet, and the system is asked
// about that folder's disk. On POSIX the process's file size limit is tested first, so it is the
// one named when both are too small.
std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

uint64_t SaturatedProduct(uint64_t a, uint64_t b) {
  // Dividing first tests for overflow without causing it; `a` of 0 is kept away from the division.
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) {
    return std::numeric_limits<uint64_t>::max();
  }
  return a * b;
}

std::string RoomForOutput(std::string_view option, const std::string& path, uint64_t leastBytes) {
  const std::string needs = std::string(option) + " '" + Printable(path) +
                            "' would take at least " + std::to_string(leastBytes) + " bytes, ";
#ifdef _WIN32
  // No file size limit; the free space as the folder's disk gives it to this user.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(FolderOf(path).c_str(), &available, nullptr, nullptr)) return {};
  const uint64_t free = available.QuadPart;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      leastBytes > limit.rlim_cur) {
    return needs + "more than the file size limit of " + std::to_string(limit.rlim_cur) +
           " (ulimit -f)";
  }
  struct statvfs disk {};
  if (statvfs(FolderOf(path).c_str(), &disk) != 0) return {};
  // The free blocks are counted in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes.
  const uint64_t free = SaturatedProduct(disk.f_bavail, disk.f_frsize);
#endif
  if (leastBytes > free) {
    return needs + "more than the " + std::to_string(free) + " free where it goes";
  }
  return {};
}

}  // namespace cascadium
