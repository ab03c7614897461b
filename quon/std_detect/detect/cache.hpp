// The process-wide cache of detected features: two words, filled on first
// demand. Word 0 holds features 0 to 62 in its bits 0 to 62, word 1 features
// 63 to 125; bit 63 of each says "initialised".
//
//     #include "quon/std_detect/detect/arch/x86.hpp"
//     if (cache::test(static_cast<u32>(arch::x86::Feature::avx2))) use("avx2");
//
// The test is inline; only the first call in a process detects.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std_detect::detect::cache {

inline constexpr u64 INITIALIZED = u64{1} << 63;
// Features per word: bit 63 is the mark.
inline constexpr u32 WORD_BITS = 63;

// A set of features before it is split into the cache's words; empty by default.
class Initializer {
 public:
  constexpr Initializer() = default;
  constexpr bool test(u32 bit) const { return (bits_ >> bit) & 1; }
  constexpr void set(u32 bit) { bits_ |= u128{1} << bit; }
  constexpr void unset(u32 bit) { bits_ &= ~(u128{1} << bit); }
  // The word the cache stores at `index` (0 or 1), mark included.
  constexpr u64 word(usize index) const {
    return (static_cast<u64>(bits_ >> (index * WORD_BITS)) & ~INITIALIZED) | INITIALIZED;
  }
  constexpr bool operator==(const Initializer&) const = default;

 private:
  u128 bits_ = 0;
};

// Both words start at 0: not initialised.
QUON_EXPORT extern ::std::atomic<u64> CACHE[2];

// Detects the features, stores them (word 0 first) and returns them.
// Racing callers each detect and store the same words.
QUON_EXPORT Initializer detect_and_initialize();

// Whether feature `bit` is present, detecting first if the cache is empty.
inline bool test(u32 bit) {
  usize index = bit < WORD_BITS ? 0 : 1;
  u32 relative = bit - static_cast<u32>(index) * WORD_BITS;
  u64 word = CACHE[index].load(::std::memory_order_relaxed);
  if (!(word & INITIALIZED)) [[unlikely]]
    return detect_and_initialize().test(bit);
  return (word >> relative) & 1;
}

}  // namespace quon::std_detect::detect::cache
