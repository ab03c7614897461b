// The inlined feature test against GCC's `__builtin_cpu_supports`, both on a
// filled cache.
#include <benchmark/benchmark.h>

#include "quon/std_detect/detect.hpp"

namespace detect = quon::std_detect::detect;
using detect::arch::x86::Feature;

namespace {

void check_for_quon(benchmark::State& state) {
  (void)detect::check_for(Feature::avx2);
  for (auto _ : state) {
    // One iteration makes 64 tests, so that loop bookkeeping weighs little against a check this
    // short; the reported time is for all 64.
    for (int i = 0; i < 64; ++i) {
      bool on = detect::check_for(Feature::avx2);
      benchmark::DoNotOptimize(on);
    }
  }
}

void check_for_gcc(benchmark::State& state) {
  // Fills the data that __builtin_cpu_supports reads, before timing begins.
  __builtin_cpu_init();
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      bool on = __builtin_cpu_supports("avx2");
      benchmark::DoNotOptimize(on);
    }
  }
}

}  // namespace

BENCHMARK(check_for_quon)->Name("check_for_avx2_x64/quon");
BENCHMARK(check_for_gcc)->Name("check_for_avx2_x64/gcc");
