// SPDX-License-Identifier: MIT
// The 80-column text screen the demo leaves behind: a title bar and four credit lines.
#pragma once

#include <string_view>

namespace cascadium {

struct Demo;

inline constexpr std::string_view kCopyrightLine = "Copyright (c) the Cascadium developers. Free to copy and share.";
inline constexpr std::string_view kAuthorLine = "Written by the Cascadium developers";
inline constexpr std::string_view kEmailLine = "E-mail: cascadium@example.org";
inline constexpr std::string_view kWebLine = "Web: https://www.example.org/cascadium/";

void ShowExitScreen(Demo& demo);

}  // namespace cascadium
