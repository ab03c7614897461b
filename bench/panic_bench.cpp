// A caught panic (raise, unwind, catch) against a C++ throw and catch in the
// same binary, at two stack depths, and the cost of a boundary that catches
// nothing. The hook is a no-op so that only the unwinding is timed, except
// in the default-hook case, whose report is timed with it: written to
// /dev/null, so that its cost does not depend on where standard error goes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

namespace {

struct Frame {
  int* live;
  explicit Frame(int* l) : live(l) { ++*live; }
  ~Frame() { --*live; }
};

__attribute__((noinline)) void raise_panic() { quon::core::panicking::panic("boom", {}); }
__attribute__((noinline)) void raise_cpp() { throw 1; }

// `depth` frames, each with a destructor to run, above the raise.
template <void (*Raise)()>
__attribute__((noinline)) void nest(int depth, int* live) {
  Frame f(live);
  if (depth > 0) {
    nest<Raise>(depth - 1, live);
  } else if (*live > 0) {
    Raise();
  }
  benchmark::DoNotOptimize(live);
}

void quiet_hook() {
  panic::set_hook([](const quon::core::panic::PanicInfo&) {});
}

template <int Depth>
void caught_quon(benchmark::State& state) {
  quiet_hook();
  int live = 0;
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { nest<raise_panic>(Depth, &live); });
    benchmark::DoNotOptimize(r.is_err());
  }
  (void)panic::take_hook();
}

void caught_default_hook_quon(benchmark::State& state) {
  int saved = dup(2);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, 2);
  int live = 0;
  for (auto _ : state) {
    auto r = panic::catch_unwind([&] { nest<raise_panic>(0, &live); });
    benchmark::DoNotOptimize(r.is_err());
  }
  dup2(saved, 2);
  close(null);
  close(saved);
}

template <int Depth>
void caught_cpp(benchmark::State& state) {
  int live = 0;
  for (auto _ : state) {
    bool caught = false;
    try {
      nest<raise_cpp>(Depth, &live);
    } catch (...) {
      caught = true;
    }
    benchmark::DoNotOptimize(caught);
  }
}

__attribute__((noinline)) int work(int x) { return x + 1; }

void boundary_quon(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    x = panic::catch_unwind([&] { return work(x); }).unwrap();
    benchmark::DoNotOptimize(x);
  }
}

void boundary_cpp(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    try {
      x = work(x);
    } catch (...) {
      x = 0;
    }
    benchmark::DoNotOptimize(x);
  }
}

}  // namespace

BENCHMARK(caught_quon<0>)->Name("caught_panic/quon");
BENCHMARK(caught_cpp<0>)->Name("caught_panic/cpp");
BENCHMARK(caught_default_hook_quon)->Name("caught_panic_default_hook/quon");
BENCHMARK(caught_cpp<0>)->Name("caught_panic_default_hook/cpp");
BENCHMARK(caught_quon<10>)->Name("caught_panic_10_frames/quon");
BENCHMARK(caught_cpp<10>)->Name("caught_panic_10_frames/cpp");
BENCHMARK(boundary_quon)->Name("boundary_no_panic/quon");
BENCHMARK(boundary_cpp)->Name("boundary_no_panic/cpp");
