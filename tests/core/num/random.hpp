// Random numbers for the parsing tests and benchmark: a seed gives the same
// sequence on every machine, so a failing literal can be found again.
#pragma once

#include <cmath>
#include <cstring>

#include "quon/core/primitive.hpp"

namespace num_test {

using quon::u32;
using quon::u64;

// SplitMix64.
struct Rng {
  u64 state;
  u64 next() {
    u64 z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  u64 below(u64 n) { return next() % n; }
};

// Random bit patterns, infinities and NaNs skipped.
inline double random_finite_double(Rng& rng) {
  for (;;) {
    u64 b = rng.next();
    double d;
    std::memcpy(&d, &b, 8);
    if (std::isfinite(d)) return d;
  }
}
inline float random_finite_float(Rng& rng) {
  for (;;) {
    u32 b = static_cast<u32>(rng.next());
    float f;
    std::memcpy(&f, &b, 4);
    if (std::isfinite(f)) return f;
  }
}

}  // namespace num_test
