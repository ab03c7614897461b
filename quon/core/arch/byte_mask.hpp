// The equal-byte mask of one 16-byte block, for inline fast paths in public
// headers: built on the compiler's vector types and its SSE2 built-in, so it
// needs no <immintrin.h> (which would reach every program) and no other
// library header (it sits below `Option` and `Str`, which the searchers use).
//
//     const u8 p[16] = {'a', ',', 'b', ','};
//     u32 m = arch::equal_mask16(p, ',');   // bit k: p[k] == ',', here 0b1010
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::arch {

// Bit k set exactly when p[k] == x; p[0, 16) must be readable.
QUON_INLINE u32 equal_mask16(const u8* p, u8 x) {
  using Bytes = char __attribute__((vector_size(16)));
  Bytes block;
  __builtin_memcpy(&block, p, 16);
  Bytes equal = block == static_cast<char>(x) + Bytes{};
  return static_cast<u32>(__builtin_ia32_pmovmskb128(equal));
}

}  // namespace quon::core::arch
