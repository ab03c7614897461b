// Clock readings: `Instant::now` against the C++ monotonic clock, and
// printing a duration against printing a nanosecond count.
#include <benchmark/benchmark.h>

#include <chrono>

#include "quon/prelude.hpp"
#include "quon/std/time.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::std::time::Instant;
using quon::std::time::SystemTime;

namespace {

// Makes one clock reading per iteration and passes the result to DoNotOptimize, so the call cannot
// be dropped as unused. Each of our clocks is followed by its std::chrono peer, registered with
// the same name before the slash: monotonic readings, time since a start point, and wall-clock
// readings.
void now_quon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Instant::now());
}
BENCHMARK(now_quon)->Name("instant_now/quon");

void now_steady(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(now_steady)->Name("instant_now/steady_clock");

void elapsed_quon(benchmark::State& state) {
  // Read once, outside the timed loop: an iteration then costs one new reading plus the
  // subtraction from this one.
  Instant start = Instant::now();
  for (auto _ : state) benchmark::DoNotOptimize(start.elapsed());
}
BENCHMARK(elapsed_quon)->Name("elapsed/quon");

void elapsed_steady(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now() - start);
}
BENCHMARK(elapsed_steady)->Name("elapsed/steady_clock");

void wall_quon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SystemTime::now());
}
BENCHMARK(wall_quon)->Name("system_time_now/quon");

void wall_system(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::system_clock::now());
}
BENCHMARK(wall_system)->Name("system_time_now/system_clock");

}  // namespace
