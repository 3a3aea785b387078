// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "kit/headless/headless_demo.h"
#include "platform/text.h"
#include "shell/exit_screen.h"
#include "tests/edition_names.h"

namespace cascadium {
namespace {

// Draws the exit screen for a given edition and checks it cell by cell against literal
// expectations. Each case runs one whole frame on a headless demo, calls ShowExitScreen, then
// reads the text display back: characters through RowText, colours from the cells themselves.
// RowText drops trailing blanks, so an empty row compares equal to "". A second test checks the
// profile's title data without drawing anything.
std::string RowText(const Display& display, int row) {
  std::string text;
  for (int c = 1; c <= 80; ++c) text += static_cast<char>(TextCellAt(display, row, c).character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct TitleCase {
  const EditionProfile* profile;
  const char* title;
};
class ExitScreen : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ExitScreen, TitleBarCreditsAndAttributesRowByRow) {
  HeadlessDemo run(*GetParam().profile);
  run.demo->run.showOverlay = -1;  // whatever the run's state, the screen is the same
  run.Frame();
  ShowExitScreen(*run.demo);
  const Display& display = run.demo->platform.display;
  EXPECT_EQ(display.mode, DisplayMode::kText);
  EXPECT_EQ(display.text.columns, 80);
  std::string title = GetParam().title;
  for (int c = 1; c <= 80; ++c) {
    const TextCell& cell = TextCellAt(display, 1, c);
    EXPECT_EQ(cell.attribute, 0x1E) << c;  // yellow on blue across the whole row
    // Columns count from 1 and the string from 0: for the 16 characters of " CASCADIUM v.1.4",
    // column 16 must hold title[15], the '4', and column 17 onwards a blank.
    EXPECT_EQ(cell.character, c <= static_cast<int>(title.size()) ? title[c - 1] : ' ') << c;
  }
  const std::pair<int, std::string_view> credits[] = {
      {3, kCopyrightLine}, {5, kAuthorLine}, {6, kEmailLine}, {7, kWebLine}};
  for (auto [row, text] : credits) {
    EXPECT_EQ(RowText(display, row), text);
    uint8_t attribute = row == 3 ? 0x0F : 0x07;
    for (int c = 1; c <= static_cast<int>(text.size()); ++c) {
      EXPECT_EQ(TextCellAt(display, row, c).attribute, attribute) << row << "," << c;
    }
    EXPECT_LT(text.size(), 80u);
  }
  for (int row : {2, 4, 8, 9, 25}) EXPECT_EQ(RowText(display, row), "") << row;
  // RowText compares characters only, so this catches the title bar's colour running on into the
  // blank row beneath it.
  EXPECT_EQ(TextCellAt(display, 2, 1).attribute, 0x07);
  EXPECT_EQ(display.text.row, 8);
  EXPECT_EQ(display.text.column, 1);
}

// The title and its blanks fill the 80-column row exactly, so the bar neither stops short nor
// wraps onto the next line.
TEST_P(ExitScreen, TitleLineIsEightyCharacters) {
  const EditionProfile& p = *GetParam().profile;
  EXPECT_EQ(p.titleText, GetParam().title);
  // " CASCADIUM v.1.4" has 16 characters and needs 64 blanks; " CASCADIUM" has 10 and needs 70.
  EXPECT_EQ(p.titleText.size() + static_cast<size_t>(p.titleBlanks), 80u);
}

INSTANTIATE_TEST_SUITE_P(Editions, ExitScreen,
                         ::testing::Values(TitleCase{&kEdition14, " CASCADIUM v.1.4"},
                                           TitleCase{&kEdition13, " CASCADIUM v.1.3"},
                                           TitleCase{&kEdition12, " CASCADIUM v.1.2"},
                                           TitleCase{&kEditionEarly, " CASCADIUM"}),
                         [](const auto& info) {
                           // EditionName takes a parameter that is a bare profile pointer, so the
                           // case's profile and index are repacked into that form.
                           return EditionName({info.param.profile, info.index});
                         });


}  // namespace
}  // namespace cascadium
