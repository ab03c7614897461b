// AVX2 code paths inside the library, chosen at run time.
//
//     QUON_AVX2 void scan(...);                  // compiled for AVX2
//     auto impl = arch::has_avx2() ? scan : scan_sse2;
//
// `core` sits below the library's own CPU detection (`std_detect`), so it
// asks the compiler runtime's processor model, which also checks that the
// operating system saves the YMM registers.
#pragma once

#define QUON_AVX2 __attribute__((target("avx2")))

namespace quon::core::arch {

inline bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace quon::core::arch
