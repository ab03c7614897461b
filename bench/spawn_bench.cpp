// Starting and joining threads against `std::thread` and `std::jthread`:
// one thread spawned and joined, with and without the alternate signal
// stack a program's threads get, and a scope of 8 threads.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {

void spawn_join_quon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(thread::spawn([] { return 1; }).join().unwrap());
}
BENCHMARK(spawn_join_quon)->Name("spawn_join/quon")->UseRealTime();

void spawn_join_std_thread(benchmark::State& state) {
  for (auto _ : state) {
    int value = 0;
    std::thread t([&] { value = 1; });
    t.join();
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(spawn_join_std_thread)->Name("spawn_join/std_thread")->UseRealTime();

constexpr int SCOPE_THREADS = 8;

void scope8_quon(benchmark::State& state) {
  for (auto _ : state) {
    thread::scope([](const thread::Scope& s) {
      for (int i = 0; i < SCOPE_THREADS; ++i) (void)s.spawn([] {});
    });
  }
}
BENCHMARK(scope8_quon)->Name("scope8/quon")->UseRealTime();

void scope8_jthread(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::jthread> threads;
    threads.reserve(SCOPE_THREADS);
    for (int i = 0; i < SCOPE_THREADS; ++i) threads.emplace_back([] {});
  }
}
BENCHMARK(scope8_jthread)->Name("scope8/jthread")->UseRealTime();

// Registered last: once the fault handler is installed, every later spawn
// maps an alternate signal stack.
void spawn_join_altstack_quon(benchmark::State& state) {
  static const bool installed = [] {
    quon::std::sys::unix::stack_overflow::imp::init();
    return true;
  }();
  benchmark::DoNotOptimize(installed);
  for (auto _ : state) benchmark::DoNotOptimize(thread::spawn([] { return 1; }).join().unwrap());
}
BENCHMARK(spawn_join_altstack_quon)->Name("spawn_join_altstack/quon")->UseRealTime();

void spawn_join_altstack_std_thread(benchmark::State& state) { spawn_join_std_thread(state); }
BENCHMARK(spawn_join_altstack_std_thread)->Name("spawn_join_altstack/std_thread")->UseRealTime();

}  // namespace
