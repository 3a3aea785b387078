// SPDX-License-Identifier: MIT
// Reading a fuzz input: a few fixed leading bytes for the set-up, the rest as the text itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace cascadium::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next byte, or 0 once the input is used up.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int16_t Word() {
    uint8_t low = Byte();
    return static_cast<int16_t>(low | Byte() << 8);
  }
  // Whatever is left, as text. It points into the fuzzer's own buffer, which ends exactly at
  // the last byte, so a read past the text is caught.
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A broken property: says which, and aborts so that the fuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}
inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

}  // namespace cascadium::fuzz
