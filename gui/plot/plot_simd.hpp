#pragma once

// Four floats processed together: GCC and Clang map these vector types onto SSE or NEON
// registers, so the scans over long runs need no intrinsics.

#include <cstring>

namespace aerovant::gui::plot {

typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Float4 splat4(float v) { return Float4{v, v, v, v}; }

// Clears the sign bits.
inline Float4 abs4(Float4 v) {
  const Int4 magnitude = reinterpret_cast<Int4>(v) & 0x7fffffff;
  return reinterpret_cast<Float4>(magnitude);
}

#if defined(__SSE__)
inline bool all4(Int4 mask) { return __builtin_ia32_movmskps(reinterpret_cast<Float4>(mask)) == 0xF; }
#else
inline bool all4(Int4 mask) { return (mask[0] & mask[1] & mask[2] & mask[3]) != 0; }
#endif

}  // namespace aerovant::gui::plot
