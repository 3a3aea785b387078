// SPDX-License-Identifier: MIT
// Whether a file can be as large as a run would make it, asked before the run starts: an
// output that surely cannot fit in the space free where it goes, or under the file size limit
// (`ulimit -f`), would fail only once the run has spent its time on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cascadium {

// Empty, or the line that refuses `option`'s file `path`, which will take at least
// `leastBytes` (saturated at 2^64 - 1): more than the file system holds free for this user
// where it goes, or more than the size limit allows. A place whose room cannot be found out is
// let be; opening or writing it will say what is wrong.
std::string RoomForOutput(std::string_view option, const std::string& path, uint64_t leastBytes);

// a * b, or 2^64 - 1 where that would not fit.
uint64_t SaturatedProduct(uint64_t a, uint64_t b);

}  // namespace cascadium
