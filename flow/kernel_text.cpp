// SPDX-License-Identifier: MIT
#include "flow/kernel.h"

#include <string>

namespace cascadium {
namespace {

// Uppercase only: a lowercase digit gives -1, which makes the caller reject the whole item.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Returns an empty string on success, otherwise the reason for the failure.
std::string ReadKernelText(KernelImage& image, std::string_view text, int words) {
  image = KernelImage{};
  // A text that fails leaves no half-loaded image behind.
  auto fail = [&image](std::string why) {
    image = KernelImage{};
    return "kernel text: " + why;
  };
  // Bounds every k that later indexes image.words. Zero passes, and the text then needs only its
  // EOD item.
  if (words < 0 || words > kMaxKernelWords) return fail("bad word count");
  size_t at = 0;
  for (int k = 0; k < words; ++k) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    if (at >= text.size()) {
      return fail("ends after " + std::to_string(k) + " of " + std::to_string(words) + " words");
    }
    // A newline ends an item as a comma does, so the last word on a line may go without one. Two
    // commas in a row make an empty item, which fails.
    size_t end = text.find_first_of(",\n", at);
    std::string_view item = text.substr(at, end == std::string_view::npos ? end : end - at);
    while (!item.empty() && IsSeparator(item.back())) item.remove_suffix(1);
    int value = 0;
    // Exactly four digits follow the prefix, so value stays within 0xFFFF and the cast below loses
    // nothing.
    bool wellFormed = item.size() == 6 && item[0] == '&' && item[1] == 'H';
    for (size_t i = 2; wellFormed && i < item.size(); ++i) {
      int digit = HexDigit(item[i]);
      wellFormed = digit >= 0;
      value = value * 16 + digit;
    }
    if (!wellFormed) return fail("item " + std::to_string(k) + " is not of the form &Hxxxx");
    image.words[k] = static_cast<uint16_t>(value);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // The loader never reads the end item, but a text without one is not a kernel text.
  while (at < text.size() && IsSeparator(text[at])) ++at;
  // Here at is at most text.size(), where substr yields an empty view instead of throwing.
  if (text.substr(at, 3) != "EOD") {
    return fail("no EOD item after the " + std::to_string(words) + " words");
  }
  image.length = words;
  return {};
}

}  // namespace cascadium
