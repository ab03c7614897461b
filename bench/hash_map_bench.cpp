// HashMap<u64, u64> against absl::flat_hash_map and std::unordered_map:
// lookups that hit, lookups that miss, and inserts into a growing map, at
// 10^3 to 10^6 elements. Each map uses its own default hashing: ours keyed
// SipHash-1-3, absl's seeded hash, and the C++ library's identity hash.
// The "table_" cases give our map a one-multiply hash instead, to show what
// the table costs apart from the keyed hashing.
#include <benchmark/benchmark.h>
#if QUON_BENCH_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#endif

#include <string>
#include <unordered_map>
#include <vector>

#include "core/hash/word_hasher.hpp"
#include "core/num/random.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"

using namespace quon::prelude;
using quon::std::collections::HashMap;

namespace {

// A multiply-and-fold mix of the one integer a key writes: fast, unkeyed.
struct MultiplyFold {
  u64 operator()(u64 x) const {
    u128 m = static_cast<u128>(x ^ 0x9E3779B97F4A7C15) * 0xBF58476D1CE4E5B9;
    return static_cast<u64>(m) ^ static_cast<u64>(m >> 64);
  }
};
using Mixed = word_hasher::WordHasher<MultiplyFold>;

template <class S>
struct Quon {
  HashMap<u64, u64, S> m;
  void insert(u64 k, u64 v) { (void)m.insert(k, v); }
  bool contains(u64 k) const { return m.get(k).is_some(); }
};
#if QUON_BENCH_HAVE_ABSL
struct Absl {
  absl::flat_hash_map<u64, u64> m;
  void insert(u64 k, u64 v) { m.insert_or_assign(k, v); }
  bool contains(u64 k) const { return m.find(k) != m.end(); }
};
#endif
struct Std {
  std::unordered_map<u64, u64> m;
  void insert(u64 k, u64 v) { m.insert_or_assign(k, v); }
  bool contains(u64 k) const { return m.find(k) != m.end(); }
};

std::vector<u64> random_keys(usize n, u64 seed) {
  num_test::Rng rng{seed};
  std::vector<u64> keys(n);
  for (u64& k : keys) k = rng.next();
  return keys;
}

// Lookups in the order of a second shuffle, so that neighbours in the
// table are not neighbours in time.
template <class M>
void lookup(benchmark::State& state, usize n, bool hit) {
  std::vector<u64> keys = random_keys(n, 1);
  M map;
  for (u64 k : keys) map.insert(k, k);
  std::vector<u64> probes = hit ? random_keys(n, 1) : random_keys(n, 2);
  num_test::Rng rng{3};
  for (usize i = n; i > 1; --i) std::swap(probes[i - 1], probes[rng.below(i)]);
  usize i = 0;
  u64 found = 0;
  for (auto _ : state) {
    found += map.contains(probes[i]);
    if (++i == n) i = 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

template <class M>
void insert(benchmark::State& state, usize n) {
  std::vector<u64> keys = random_keys(n, 4);
  for (auto _ : state) {
    M map;
    for (u64 k : keys) map.insert(k, k);
    benchmark::DoNotOptimize(map.contains(keys[0]));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <class M>
void add(const std::string& prefix, const char* who, usize n) {
  std::string size = "_" + std::to_string(n) + "/" + who;
  benchmark::RegisterBenchmark((prefix + "lookup_hit" + size).c_str(), lookup<M>, n, true);
  benchmark::RegisterBenchmark((prefix + "lookup_miss" + size).c_str(), lookup<M>, n, false);
  benchmark::RegisterBenchmark((prefix + "insert" + size).c_str(), insert<M>, n);
}

const bool registered = [] {
  for (usize n : {1000, 100000, 1000000}) {
    add<Quon<quon::std::collections::RandomState>>("", "quon", n);
#if QUON_BENCH_HAVE_ABSL
    add<Absl>("", "absl", n);
#endif
    add<Std>("", "std", n);
    add<Quon<Mixed>>("table_", "quon", n);
#if QUON_BENCH_HAVE_ABSL
    add<Absl>("table_", "absl", n);
#endif
  }
  return true;
}();

}  // namespace
