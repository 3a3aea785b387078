// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editions/edition_profile.h"

namespace cascadium {
namespace {

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const EditionProfile* edition : AllEditions()) names.emplace_back(edition->name);
  return names;
}

TEST(EditionList, TheReferenceEditionComesFirst) {
  ASSERT_FALSE(AllEditions().empty());
  EXPECT_EQ(AllEditions().front(), &kEdition14);
  EXPECT_EQ(Names(), (std::vector<std::string>{"1.4", "1.3", "1.2", "early"}));
}

// The build makes its programs, packages and site from the names it reads out of the
// profiles' source; they must be these, in this order.
TEST(EditionList, TheBuildReadsTheSameNamesInTheSameOrder) {
  std::istringstream words(CASCADIUM_BUILD_EDITIONS);
  std::vector<std::string> built;
  for (std::string word; words >> word;) built.push_back(word);
  EXPECT_EQ(built, Names());
}

TEST(EditionList, EachNameFindsItsProfile) {
  for (const EditionProfile* edition : AllEditions()) {
    EXPECT_EQ(FindEdition(edition->name), edition) << edition->name;
  }
  EXPECT_EQ(FindEdition("1.5"), nullptr);
  EXPECT_EQ(FindEdition(""), nullptr);
}

TEST(EditionList, ReadsAsASentence) {
  EXPECT_EQ(EditionNameList("or"), "1.4, 1.3, 1.2 or early");
  EXPECT_EQ(EditionNameList("and"), "1.4, 1.3, 1.2 and early");
}

}  // namespace
}  // namespace cascadium
