// The x86-64 features the library detects; each one's number is its bit in
// the feature cache.
//
//     arch::x86::to_str(arch::x86::Feature::avx2);   // "avx2"
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"

namespace quon::std_detect::detect::arch::x86 {

enum class Feature : u8 {
  aes,
  pclmulqdq,
  rdrand,
  rdseed,
  tsc,
  mmx,
  sse,
  sse2,
  sse3,
  ssse3,
  sse4_1,
  sse4_2,
  sse4a,
  sha,
  avx,
  avx2,
  avx512f,
  avx512cd,
  avx512er,
  avx512pf,
  avx512bw,
  avx512dq,
  avx512vl,
  avx512ifma,
  avx512vbmi,
  avx512vpopcntdq,
  avx512vbmi2,
  avx512gfni,
  avx512vaes,
  avx512vpclmulqdq,
  avx512vnni,
  avx512bitalg,
  avx512bf16,
  avx512vp2intersect,
  f16c,
  fma,
  bmi1,
  bmi2,
  lzcnt,
  tbm,
  popcnt,
  fxsr,
  xsave,
  xsaveopt,
  xsaves,
  xsavec,
  cmpxchg16b,
  adx,
  rtm,
  _last,  // the count of features; not a feature
};

inline constexpr u32 FEATURE_COUNT = static_cast<u32>(Feature::_last);

// The feature's name ("sse4.1", "avx512vp2intersect", ...). Panics for
// `_last` or a value outside the enumeration.
QUON_EXPORT Str to_str(Feature feature, Location loc = {});

}  // namespace quon::std_detect::detect::arch::x86
