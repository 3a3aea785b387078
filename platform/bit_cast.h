// SPDX-License-Identifier: MIT
// A value's bits as another type of the same size: std::bit_cast where the C++ library has it,
// the compiler's own builtin where it does not (Debian's emscripten ships a library from before
// it). Both are constexpr.
#pragma once

#include <bit>

namespace cascadium {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
  requires(sizeof(To) == sizeof(From))
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace cascadium
