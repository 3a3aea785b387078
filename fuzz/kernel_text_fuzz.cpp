// SPDX-License-Identifier: MIT
// The kernel-text loader on any text and any word count. Input: the word count (one byte, read
// as signed so that counts below 0 and above the image occur), then the text.
//
// A load either succeeds, with exactly the items of the text in the image, or fails with one
// line naming the fault and an image left cleared. The items are checked against a reading of
// the text of its own: split at every comma and line end, an item blank up to a line end is an
// empty line and skipped, any other item must be &H and four upper-case hexadecimal digits,
// with blanks, tabs and carriage returns around it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flow/kernel.h"
#include "fuzz/fuzz_input.h"

namespace cascadium::fuzz {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view item) {
  while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
  while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
  return item;
}

int HexValue(std::string_view item) {
  if (item.size() != 6 || item[0] != '&' || item[1] != 'H') return -1;
  int value = 0;
  for (char c : item.substr(2)) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The words the text should give, or false when it should be refused.
bool ExpectedWords(std::string_view text, int count, std::vector<uint16_t>& words) {
  if (count < 0 || count > kMaxKernelWords) return false;
  std::string_view::size_type at = 0;
  while (static_cast<int>(words.size()) < count) {
    if (at >= text.size()) return false;
    std::string_view::size_type end = text.find_first_of(",\n", at);
    std::string_view item = Trim(text.substr(at, end == std::string_view::npos ? end : end - at));
    bool atLineEnd = end != std::string_view::npos && text[end] == '\n';
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (item.empty() && atLineEnd) continue;
    if (item.empty() && end == std::string_view::npos) return false;  // the text ran out
    int value = HexValue(item);
    if (value < 0) return false;
    words.push_back(static_cast<uint16_t>(value));
  }
  std::string_view rest = text.substr(at);
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  return rest.substr(0, 3) == "EOD";
}

}  // namespace
}  // namespace cascadium::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cascadium;
  using namespace cascadium::fuzz;
  FuzzInput input(data, size);
  int count = static_cast<int8_t>(input.Byte());
  std::string_view text = input.Rest();

  KernelImage image;
  image.words.fill(0xA5A5);  // what a previous load might have left
  image.length = 7;
  std::string error = ReadKernelText(image, text, count);

  std::vector<uint16_t> words;
  bool valid = ExpectedWords(text, count, words);
  if (error.empty()) {
    Require(valid, "a text outside the format was accepted");
    Require(image.length == count, "a load holds exactly the words asked for");
    for (int k = 0; k < count; ++k) Require(image.words[k] == words[k], "a word is its item");
    for (int k = count; k < kMaxKernelWords; ++k) {
      Require(image.words[k] == 0, "the words beyond the count are 0");
    }
  } else {
    Require(!valid, "a well-formed text was refused");
    Require(error.rfind("kernel text: ", 0) == 0, "the message says it is the kernel text");
    Require(error.find('\n') == std::string::npos, "the message is one line");
    Require(image.length == 0, "a refused text leaves an empty image");
    for (uint16_t word : image.words) Require(word == 0, "a refused text leaves no words");
  }
  return 0;
}
