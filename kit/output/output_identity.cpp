// SPDX-License-Identifier: MIT
#include "kit/output/output_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <cerrno>
#include <vector>

#include "kit/cli/message.h"

namespace cascadium {
#ifndef _WIN32
namespace {

// As many links as the system itself follows in one name before it gives up with ELOOP.
constexpr int kMostLinks = 40;

// The folder part of `path` ("." for a bare name, "/" for a name in the root) and its last name
// ("." for a path that ends in a slash or names a folder by "." or "..").
void Split(const std::string& path, std::string& folder, std::string& name) {
  std::string::size_type end = path.size();
  const std::string::size_type slash = path.rfind('/', end == 0 ? 0 : end - 1);
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name.empty() || name == ".." || name == ".") {
    folder = path.empty() ? "." : path;
    name = ".";
  }
}

}  // namespace
#endif

#ifdef _WIN32
// Windows' stat gives no inode numbers and its names ignore case: a file is known by its full
// path, folded to one case.
std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  char full[_MAX_PATH];
  if (_fullpath(full, path.empty() ? "." : path.c_str(), sizeof full) == nullptr) {
    return std::nullopt;
  }
  FileIdentity identity;
  identity.name = full;
  for (char& c : identity.name) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return identity;
}
#else
std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  std::string current = path;
  std::string folder, name;
  for (int links = 0;; ++links) {
    Split(current, folder, name);
    struct stat entry {};
    if (name == "." || lstat(current.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) break;
    if (links == kMostLinks) return std::nullopt;
    std::vector<char> target(static_cast<size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1);
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    const std::string to(target.data(), static_cast<size_t>(length));
    current = to.empty() || to[0] == '/' ? to : folder + "/" + to;
  }
  FileIdentity identity;
  struct stat place {};
  if (stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode)) return std::nullopt;
  identity.folderDevice = place.st_dev;
  identity.folderInode = place.st_ino;
  identity.name = name;
  struct stat file {};
  if (stat(current.c_str(), &file) == 0) {
    identity.exists = true;
    identity.device = file.st_dev;
    identity.inode = file.st_ino;
  }
  return identity;
}

#endif

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
  return a.folderDevice == b.folderDevice && a.folderInode == b.folderInode && a.name == b.name;
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = IdentifyFile(a);
  const std::optional<FileIdentity> second = IdentifyFile(b);
  if (first && second) return SameFile(*first, *second);
  return a == b;
}

std::string FilesMeeting(const std::vector<NamedFile>& files) {
  std::vector<std::optional<FileIdentity>> identities;
  for (const NamedFile& file : files) identities.push_back(IdentifyFile(file.path));
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const bool meet = identities[i] && identities[j] ? SameFile(*identities[i], *identities[j])
                                                       : files[i].path == files[j].path;
      if (meet) {
        return std::string(files[i].option) + " and " + std::string(files[j].option) +
               " name the same file '" + Printable(files[j].path) + "'";
      }
    }
  }
  return {};
}

}  // namespace cascadium
