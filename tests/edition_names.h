// Names for test cases that run once per edition: Edition1_4, Edition1_3, Edition1_2, early.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "editions/edition_profile.h"

namespace cascadium {

inline std::string EditionName(const ::testing::TestParamInfo<const EditionProfile*>& info) {
  std::string name(info.param->name);
  return name == "early" ? name : "Edition" + name.replace(1, 1, "_");
}

}  // namespace cascadium
