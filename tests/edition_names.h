// SPDX-License-Identifier: MIT
// Names for test cases that run once per edition: Edition1_4, Edition1_3, Edition1_2, early;
// EditionLabel gives the same for a case that holds an edition among other things.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "editions/edition_profile.h"

namespace cascadium {

inline std::string EditionLabel(const EditionProfile& profile) {
  std::string name(profile.name);
  return name == "early" ? name : "Edition" + name.replace(1, 1, "_");
}

inline std::string EditionName(const ::testing::TestParamInfo<const EditionProfile*>& info) {
  return EditionLabel(*info.param);
}

}  // namespace cascadium
