// SPDX-License-Identifier: MIT
#include "shell/exit_screen.h"

#include <string>

#include "platform/text.h"
#include "shell/demo.h"

namespace cascadium {

// Replaces the picture with the closing text. Text mode and the width are set before any printing,
// and each colour pair holds for the lines printed after it.
void ShowExitScreen(Demo& demo) {
  Display& display = demo.platform.display;
  EnterTextMode(display);
  SetTextWidth(display, 80);
  std::string title(demo.profile->titleText);
  // These blanks print in the title's colours, extending its background past the words.
  title.append(static_cast<size_t>(demo.profile->titleBlanks), ' ');
  SetColours(display, 14, 1);
  PrintLine(display, title);
  PrintLine(display, "");
  SetColours(display, 15, 0);
  PrintLine(display, kCopyrightLine);
  PrintLine(display, "");
  SetColours(display, 7, 0);
  PrintLine(display, kAuthorLine);
  PrintLine(display, kEmailLine);
  PrintLine(display, kWebLine);
}

}  // namespace cascadium
