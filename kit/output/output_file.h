// SPDX-License-Identifier: MIT
// A file that appears whole or not at all: written under a temporary name beside its target
// and renamed into place only once everything in it has been written.
#pragma once

#include <cstdio>
#include <string>

namespace cascadium {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // False with `error` set when the file cannot be made; out of memory is thrown as
  // std::bad_alloc.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  // The name the file has until it is committed.
  const std::string& TemporaryPath() const { return temporary_; }
  std::FILE* Stream() { return file_; }
  bool Write(const void* data, size_t size, std::string& error);
  // Flushes, closes and renames into place.
  bool Commit(std::string& error);
  // Forgets the temporary file.
  void Discard();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

}  // namespace cascadium
