// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editions/edition_profile.h"
#include "kit/present/colour.h"
#include "platform/display.h"
#include "tests/spawn.h"
#include "tools/page_tables/page_tables.h"

namespace cascadium {
namespace {

// Checks the text PageTablesScript returns, first in memory and then as a separate program writes
// it to a file. Most tests pull one array out of the script with Line, which wants the field at
// the start of a line after two spaces and returns it without that indent or the newline, or empty
// when the field is absent. The expected values come from the edition, colour and level tables the
// C++ code shares, with a few literals beside them.
std::string Line(const std::string& script, const std::string& field) {
  const std::size_t at = script.find("\n  " + field + ": [");
  if (at == std::string::npos) return {};
  const std::size_t end = script.find('\n', at + 1);
  return script.substr(at + 3, end - at - 3);
}

// Written out by hand: only the reference edition has the smooth deposit on Space.
TEST(PageTables, NameTheEditionsWhoseSpaceSmooths) {
  EXPECT_EQ(Line(PageTablesScript(), "smooth"), "smooth: ['1.4'],");
}

TEST(PageTables, NameEveryEditionInOrder) {
  std::string expected = "editions: [";
  for (const EditionProfile* edition : AllEditions()) {
    expected += (edition == AllEditions().front() ? "'" : ", '") + std::string(edition->name) + "'";
  }
  EXPECT_EQ(Line(PageTablesScript(), "editions"), expected + "],");
}

TEST(PageTables, GiveEachLevelAsThePicturesShowIt) {
  // Nine characters skip "levels: [", and each separator read takes the comma, or the closing
  // bracket after the last level.
  std::istringstream levels(Line(PageTablesScript(), "levels").substr(9));
  for (int v = 0; v < 64; ++v) {
    int level = -1;
    char separator = 0;
    levels >> level >> separator;
    EXPECT_EQ(level, Expand6To8(static_cast<uint8_t>(v))) << v;
  }
  // The loop compares against Expand6To8 itself, so these literal ends also pin that function: 1
  // gives 4, 62 gives 250 and 63 gives 255.
  EXPECT_EQ(Line(PageTablesScript(), "levels").substr(0, 14), "levels: [0, 4,");
  EXPECT_NE(Line(PageTablesScript(), "levels").find(", 250, 255],"), std::string::npos);
}

TEST(PageTables, GiveTheTextColoursAsCss) {
  const std::string line = Line(PageTablesScript(), "textColours");
  // Blue, brown and yellow, the exit screen's title bar and what tells the PC's colours apart.
  EXPECT_EQ(line.substr(0, 38), "textColours: ['#000000', '#0000aa', '#");
  EXPECT_NE(line.find("'#aa5500'"), std::string::npos);
  EXPECT_NE(line.find("'#ffff55', '#ffffff'],"), std::string::npos);
  std::size_t quotes = 0;
  for (char c : line) quotes += c == '\'' ? 1 : 0;
  // Two quotes per colour, so the script lists as many as the table holds.
  EXPECT_EQ(quotes, 2 * kTextColours.size());
}

TEST(PageTables, TheProgramWritesTheScriptWholeOrSaysWhyNot) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("cascadium-page-tables-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "cascadium-tables.js";
  ToolResult written =
      WaitForTool(StartTool(CASCADIUM_PAGE_TABLES_PATH, {file.string()}, folder / "errors"));
  EXPECT_EQ(written.status, 0) << written.errors;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), PageTablesScript());

  // The parent folder is never created, so opening the file must fail; the tool may not make the
  // folder itself.
  const auto missing = folder / "no-such-folder" / "cascadium-tables.js";
  ToolResult refused =
      WaitForTool(StartTool(CASCADIUM_PAGE_TABLES_PATH, {missing.string()}, folder / "errors"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors.rfind("cascadium-page-tables: cannot write ", 0), 0u) << refused.errors;
  EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cascadium
