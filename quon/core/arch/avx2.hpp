// AVX2 code paths inside the library, chosen at run time.
//
//     QUON_AVX2 usize scan_avx2(Slice<const u8> s);     // compiled for AVX2
//     usize scan_sse2(Slice<const u8> s);
//     auto impl = arch::has_avx2() ? scan_avx2 : scan_sse2;
//
// `core` sits below the library's own CPU detection (`std_detect`), so it
// asks the compiler runtime's processor model, which also checks that the
// operating system saves the YMM registers.
#pragma once

#define QUON_AVX2 __attribute__((target("avx2")))

// The AVX2 paths share their loops with the SSE2 ones through templates that
// are not AVX2 functions themselves: GCC inlines those into an AVX2 caller,
// Clang refuses vector arguments across the change of target. A Clang build
// of the library (the fuzz configuration) keeps to the SSE2 paths.
#if defined(__clang__)
#define QUON_AVX2_PATHS 0
#else
#define QUON_AVX2_PATHS 1
#endif

namespace quon::core::arch {

inline bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace quon::core::arch
