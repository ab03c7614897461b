// Reading an environment variable into an owned string: var_os against
// getenv and a copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/env.hpp"

using namespace quon::prelude;
using quon::std::ffi::OsString;

namespace {

constexpr const char* KEY = "QUON_BENCH_VARIABLE";
constexpr const char* VALUE = "/usr/local/bin:/usr/bin:/bin";

void var_os_quon(benchmark::State& state) {
  ::setenv(KEY, VALUE, 1);
  for (auto _ : state) {
    Option<OsString> v = quon::std::env::var_os("QUON_BENCH_VARIABLE");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(var_os_quon)->Name("var_os/quon");

void var_os_getenv(benchmark::State& state) {
  ::setenv(KEY, VALUE, 1);
  for (auto _ : state) {
    const char* key = KEY;
    // Hides the pointer's value from the optimizer, so the lookup cannot be specialized for a
    // known constant key.
    benchmark::DoNotOptimize(key);
    const char* v = ::getenv(key);
    // getenv returns a pointer into the environment, or null if the name is unset. Copying makes
    // the result owned, as var_os's is, and null becomes an empty string.
    std::string copy = v ? std::string(v) : std::string();
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(var_os_getenv)->Name("var_os/getenv");

}  // namespace
