// SPDX-License-Identifier: MIT
// Which file a name leads to, so that two names for one file meet however they are spelt: the
// folder that holds it (its device and inode) and the name in that folder, found after every
// symbolic link on the way, even one to a file not there yet; and, for a file already there,
// its own device and inode, so that two hard links meet too.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cascadium {

struct FileIdentity {
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string name;  // in that folder; "." for the folder itself
  bool exists = false;
  dev_t device = 0;  // the file's own, when it exists
  ino_t inode = 0;
};

// Where `path` leads; nothing when its folder cannot be reached (opening it will say why).
std::optional<FileIdentity> IdentifyFile(const std::string& path);

bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Whether two names lead to one file; names whose folders cannot be reached meet when they are
// spelt alike.
bool NameTheSameFile(const std::string& a, const std::string& b);

// A file a program reads or writes, named by the option that names it.
struct NamedFile {
  std::string_view option;  // "--png", "--replay"
  std::string path;
};

// The first two of `files` that lead to one file, as "--png and --dump-screen name the same
// file 'n1.png'"; empty when every one is a file of its own.
std::string FilesMeeting(const std::vector<NamedFile>& files);

}  // namespace cascadium
