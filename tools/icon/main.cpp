// SPDX-License-Identifier: MIT
// cascadium-icon: a build step, not installed. Cuts an edition's desktop icon out of the
// capture tool's picture of a run of that edition:
//   cascadium-icon EDITION PICTURE SIZE OUTPUT
// PICTURE is what `cascadium-capture --edition EDITION --png PICTURE --scale K` wrote; OUTPUT
// becomes a SIZE x SIZE PNG. A problem is one line on stderr and status 1, with no OUTPUT left.
#include <cstdio>
#include <iostream>
#include <string>

#include "editions/edition_profile.h"
#include "kit/cli/message.h"
#include "kit/cli/signals.h"
#include "tools/icon/icon.h"

int main(int argc, char** argv) {
  using namespace cascadium;
  TakeFileSizeLimitAsWriteError();
  if (argc != 5) {
    std::cerr << "usage: cascadium-icon EDITION PICTURE SIZE OUTPUT\n";
    return 1;
  }
  const std::string editionName = argv[1];
  const std::string picturePath = argv[2];
  const std::string sizeText = argv[3];
  const std::string outputPath = argv[4];

  const EditionProfile* edition = FindEdition(editionName);
  if (edition == nullptr) {
    std::cerr << "cascadium-icon: unknown edition " << Printable(editionName) << '\n';
    return 1;
  }
  std::size_t used = 0;
  int size = 0;
  try {
    size = std::stoi(sizeText, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != sizeText.size() || size < 1 || size > 1024) {
    std::cerr << "cascadium-icon: the size must be 1 to 1024 pixels, not " << Printable(sizeText) << '\n';
    return 1;
  }
  std::string error;
  std::optional<RgbImage> picture = ReadPng(picturePath, error);
  if (!picture) {
    std::cerr << "cascadium-icon: " << Printable(picturePath) << ": " << error << '\n';
    return 1;
  }
  std::optional<IconSquare> square =
      FindIconSquare(picture->width, picture->height, edition->windowLeft);
  if (!square) {
    std::cerr << "cascadium-icon: " << Printable(picturePath) << " is " << picture->width << " x "
              << picture->height << ", not a capture picture at the display's 4:3 shape\n";
    return 1;
  }
  std::FILE* file = std::fopen(outputPath.c_str(), "wb");
  if (file == nullptr) {
    std::cerr << "cascadium-icon: cannot write " << Printable(outputPath) << '\n';
    return 1;
  }
  const bool written = WritePng(file, ReduceSquare(*picture, *square, size), error);
  if (std::fclose(file) != 0 || !written) {
    std::remove(outputPath.c_str());
    std::cerr << "cascadium-icon: cannot write " << Printable(outputPath) << (error.empty() ? "" : ": ")
              << error << '\n';
    return 1;
  }
  return 0;
}
