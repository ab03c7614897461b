// Vec<u64> against std::vector<u64>: pushes that grow the buffer, and pushes
// into capacity reserved up front.
#include <benchmark/benchmark.h>

#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {
// Pushes the numbers 0 to 4095 into a new vector in every timed iteration, so allocation and
// release are measured along with the pushes. The grow pair starts empty and pays for each
// reallocation on the way; the reserved pair asks for the full 32 KiB first, leaving mainly the
// cost of the push itself.
constexpr u64 N = 4096;

void push_grow_quon(benchmark::State& state) {
  for (auto _ : state) {
    Vec<u64> v;
    for (u64 i = 0; i < N; ++i) v.push(i);
    benchmark::DoNotOptimize(v.as_ptr());
  }
  // Reports the rate per element pushed, not per vector built.
  state.SetItemsProcessed(state.iterations() * N);
}
void push_grow_std(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<u64> v;
    for (u64 i = 0; i < N; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * N);
}

void push_reserved_quon(benchmark::State& state) {
  for (auto _ : state) {
    Vec<u64> v = Vec<u64>::with_capacity(N);
    for (u64 i = 0; i < N; ++i) v.push(i);
    benchmark::DoNotOptimize(v.as_ptr());
  }
  state.SetItemsProcessed(state.iterations() * N);
}
void push_reserved_std(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<u64> v;
    // Matches with_capacity above: a single allocation, still inside the timed loop.
    v.reserve(N);
    for (u64 i = 0; i < N; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * N);
}
}  // namespace

BENCHMARK(push_grow_quon)->Name("push_u64_grow/quon");
BENCHMARK(push_grow_std)->Name("push_u64_grow/std");
BENCHMARK(push_reserved_quon)->Name("push_u64_reserved/quon");
BENCHMARK(push_reserved_std)->Name("push_u64_reserved/std");
