/*
 * Turns a feature number into its printed name through a table indexed by the enumeration's
 * values. The table has to keep the order of Feature: "avx2" is entry 15 because Feature::avx2 is
 * 15, and a feature inserted in only one of the two would shift the names after it.
 */
#include "quon/std_detect/detect/arch/x86.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std_detect::detect::arch::x86 {

namespace {
// clang-format off
constexpr Str NAMES[FEATURE_COUNT] = {
    "aes",        "pclmulqdq",        "rdrand",     "rdseed",      "tsc",
    "mmx",        "sse",              "sse2",       "sse3",        "ssse3",
    "sse4.1",     "sse4.2",           "sse4a",      "sha",         "avx",
    "avx2",       "avx512f",          "avx512cd",   "avx512er",    "avx512pf",
    "avx512bw",   "avx512dq",         "avx512vl",   "avx512ifma",  "avx512vbmi",
    "avx512vpopcntdq", "avx512vbmi2", "avx512gfni", "avx512vaes",  "avx512vpclmulqdq",
    "avx512vnni", "avx512bitalg",     "avx512bf16", "avx512vp2intersect", "f16c",
    "fma",        "bmi1",             "bmi2",       "lzcnt",       "tbm",
    "popcnt",     "fxsr",             "xsave",      "xsaveopt",    "xsaves",
    "xsavec",     "cmpxchg16b",       "adx",        "rtm",
    // clang-format on
};
}  // namespace

Str to_str(Feature feature, Location loc) {
  u32 index = static_cast<u32>(feature);
  // _last equals FEATURE_COUNT, so it stops here too, before the table is read past its end.
  if (index >= FEATURE_COUNT) core::panicking::panic("not a feature", loc);
  return NAMES[index];
}

}  // namespace quon::std_detect::detect::arch::x86
