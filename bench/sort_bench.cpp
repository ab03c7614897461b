// Sorting 10^6 u64: the unstable sort against pdqsort_branchless and
// std::sort, the stable sort against std::stable_sort, on random, sorted,
// descending, all-equal and organ-pipe input. Each iteration sorts a fresh
// copy; the copy is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/num/random.hpp"
#include "quon/prelude.hpp"

#ifdef QUON_BENCH_HAVE_PDQSORT
#include <pdqsort.h>
#endif

using namespace quon::prelude;

namespace {
// Times several sorts on the same five shapes of input. The initializer of `registered` adds a
// benchmark for each shape and algorithm, and each goes through `run`, which builds the input
// once, recopies it before each sort with the clock stopped, and checks the order at the end.
// Recopying matters because the sorts work in place and would otherwise get sorted data from the
// second iteration on.
constexpr usize N = 1000000;

enum class Input { Random, Sorted, Descending, Equal, OrganPipe };
constexpr Input INPUTS[] = {Input::Random, Input::Sorted, Input::Descending, Input::Equal,
                            Input::OrganPipe};
const char* name(Input in) {
  switch (in) {
    case Input::Random: return "random";
    case Input::Sorted: return "sorted";
    case Input::Descending: return "descending";
    case Input::Equal: return "equal";
    case Input::OrganPipe: return "organ_pipe";
  }
  return "";
}

// The seed is fixed, so the algorithms compared on random input sort identical data.
std::vector<u64> make(Input in) {
  num_test::Rng rng{1};
  std::vector<u64> v(N);
  for (usize i = 0; i < N; ++i) {
    switch (in) {
      case Input::Random: v[i] = rng.next(); break;
      case Input::Sorted: v[i] = i; break;
      case Input::Descending: v[i] = N - i; break;
      case Input::Equal: v[i] = 7; break;
      // Rises to the middle and falls again: with N = 10 it would give 0 1 2 3 4 5 4 3 2 1.
      case Input::OrganPipe: v[i] = i < N / 2 ? i : N - i; break;
    }
  }
  return v;
}

template <class Sort>
void run(benchmark::State& state, Input in, Sort sort) {
  const std::vector<u64> input = make(in);
  std::vector<u64> v;
  for (auto _ : state) {
    state.PauseTiming();
    // After the first copy `v` has the capacity it needs, so later assignments reuse its buffer.
    v = input;
    state.ResumeTiming();
    sort(v);
    benchmark::DoNotOptimize(v.data());
  }
  // Looks at the last iteration's output, outside the timed loop. It tests order alone; equal u64
  // values cannot be told apart, so it says nothing about stability.
  if (!std::is_sorted(v.begin(), v.end())) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * N);
}

// The slice refers to the vector's own storage, so sorting it sorts `v`, which must not be resized
// meanwhile.
Slice<u64> view(std::vector<u64>& v) { return Slice<u64>::from_raw_parts(v.data(), v.size()); }

const int registered = [] {
  for (Input in : INPUTS) {
    std::string unstable = std::string("sort_unstable/") + name(in) + "/";
    // Naming the function-pointer type lets the captureless lambdas convert to it, so the cases
    // share one instantiation of `run` and each sort is reached by the same indirect call.
    benchmark::RegisterBenchmark((unstable + "quon").c_str(), run<void (*)(std::vector<u64>&)>, in,
                                 [](std::vector<u64>& v) { view(v).sort_unstable(); });
    benchmark::RegisterBenchmark((unstable + "std_sort").c_str(), run<void (*)(std::vector<u64>&)>,
                                 in, [](std::vector<u64>& v) { std::sort(v.begin(), v.end()); });
#ifdef QUON_BENCH_HAVE_PDQSORT
    benchmark::RegisterBenchmark(
        (unstable + "pdqsort_branchless").c_str(), run<void (*)(std::vector<u64>&)>, in,
        [](std::vector<u64>& v) { pdqsort_branchless(v.begin(), v.end()); });
#endif
    std::string stable = std::string("sort_stable/") + name(in) + "/";
    benchmark::RegisterBenchmark((stable + "quon").c_str(), run<void (*)(std::vector<u64>&)>, in,
                                 [](std::vector<u64>& v) { view(v).sort(); });
    benchmark::RegisterBenchmark((stable + "std_stable_sort").c_str(),
                                 run<void (*)(std::vector<u64>&)>, in,
                                 [](std::vector<u64>& v) { std::stable_sort(v.begin(), v.end()); });
  }
  return 0;
}();

}  // namespace
