// BTreeMap<u64, u64> against std::map and absl::btree_map: lookups of present
// keys, building by insertion and iterating, at 10^3, 10^5 and 10^6 pairs
// with keys in random or ascending order. Each case reports the heap bytes
// per pair its map holds ("bytes_per_pair").
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/num/random.hpp"
#include "quon/alloc/collections/btree.hpp"
#include "quon/prelude.hpp"
#include "quon/std/alloc.hpp"

#ifdef QUON_BENCH_HAVE_ABSL
#include <absl/container/btree_map.h>
#endif

using namespace quon::prelude;
using quon::BTreeMap;

namespace {
// Bytes live on the heap through our entry points or the peers' allocator.
usize live_bytes = 0;

// Gives the peer maps the same accounting as the entry points below. A map rebinds it to its node
// type, so n * sizeof(T) covers links and unused slots in a node as well as the pairs. It counts
// requested bytes, not what malloc rounds them up to.
template <class T>
struct CountingAllocator {
  using value_type = T;
  CountingAllocator() = default;
  template <class U>
  CountingAllocator(const CountingAllocator<U>&) {}
  T* allocate(std::size_t n) {
    live_bytes += n * sizeof(T);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    live_bytes -= n * sizeof(T);
    std::allocator<T>().deallocate(p, n);
  }
  // The allocator has no state, so memory obtained through one instance may be released through
  // another.
  template <class U>
  bool operator==(const CountingAllocator<U>&) const {
    return true;
  }
};
}  // namespace

extern "C" {
// This and the next three functions adjust `live_bytes` by the requested sizes and pass the call
// on to the matching __qdl_ function. The counter is a plain variable without synchronization,
// which suits benchmarks that allocate on one thread.
void* __quon_alloc(usize size, usize align) {
  live_bytes += size;
  return __qdl_alloc(size, align);
}
void* __quon_alloc_zeroed(usize size, usize align) {
  live_bytes += size;
  return __qdl_alloc_zeroed(size, align);
}
void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  // Also right when shrinking: the unsigned difference wraps, so going from 64 to 16 bytes adds
  // the equivalent of -48.
  live_bytes += new_size - old_size;
  return __qdl_realloc(ptr, old_size, align, new_size);
}
void __quon_dealloc(void* ptr, usize size, usize align) {
  live_bytes -= size;
  __qdl_dealloc(ptr, size, align);
}
}

namespace {

using StdMap = std::map<u64, u64, std::less<u64>, CountingAllocator<std::pair<const u64, u64>>>;
#ifdef QUON_BENCH_HAVE_ABSL
using AbslMap =
    absl::btree_map<u64, u64, std::less<u64>, CountingAllocator<std::pair<const u64, u64>>>;
#endif

// The three maps behind one interface.
struct Quon {
  BTreeMap<u64, u64> m;
  void insert(u64 k, u64 v) { (void)m.insert(k, v); }
  bool contains(u64 k) const { return m.get(k).is_some(); }
  u64 sum() const {
    u64 s = 0;
    for (auto [k, v] : m.iter()) s += v;
    return s;
  }
};
template <class M>
struct Peer {
  M m;
  // On a duplicate key, insert keeps the stored value. That cannot change the sum here, because
  // build() uses each key as its own value.
  void insert(u64 k, u64 v) { m.insert({k, v}); }
  bool contains(u64 k) const { return m.find(k) != m.end(); }
  u64 sum() const {
    u64 s = 0;
    for (const auto& [k, v] : m) s += v;
    return s;
  }
};

// Seeding with n gives each map type the same key sequence for a given size. Without `random` the
// keys are 0 to n - 1 in ascending order.
std::vector<u64> keys(usize n, bool random) {
  num_test::Rng rng{n};
  std::vector<u64> v(n);
  for (usize i = 0; i < n; ++i) v[i] = random ? rng.next() : i;
  return v;
}

template <class M>
void build(M& map, const std::vector<u64>& ks) {
  for (u64 k : ks) map.insert(k, k);
}

template <class M>
void insert_case(benchmark::State& state, usize n, bool random) {
  std::vector<u64> ks = keys(n, random);
  usize bytes = 0;
  for (auto _ : state) {
    // Only the growth from here on is charged to the map. The reading below is taken while the map
    // is still alive; its destructor runs at the end of the iteration and is part of the measured
    // time.
    usize before = live_bytes;
    M map;
    build(map, ks);
    bytes = live_bytes - before;
    benchmark::DoNotOptimize(&map);
  }
  state.SetItemsProcessed(state.iterations() * n);
  // Uses the byte count of the last iteration. The key vector does not disturb it, since it is
  // allocated before the loop and through the ordinary std::allocator.
  state.counters["bytes_per_pair"] = static_cast<double>(bytes) / n;
}

template <class M>
void lookup_case(benchmark::State& state, usize n, bool random) {
  std::vector<u64> ks = keys(n, random);
  M map;
  build(map, ks);
  // Probe in a shuffled order, so that sequential keys are not probed sequentially.
  std::vector<u64> probes = ks;
  num_test::Rng rng{7};
  // A Fisher-Yates shuffle: the last open slot is swapped with one picked from the first i, then i
  // shrinks. With 3 keys it runs for i = 3 and i = 2; a single remaining slot needs no swap. The
  // fixed seed gives each map the same probe order.
  for (usize i = probes.size(); i > 1; --i) std::swap(probes[i - 1], probes[rng.below(i)]);
  usize i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.contains(probes[i]));
    // Wraps by comparison, which keeps a division out of the timed loop.
    if (++i == probes.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

template <class M>
void iterate_case(benchmark::State& state, usize n, bool random) {
  M map;
  build(map, keys(n, random));
  for (auto _ : state) benchmark::DoNotOptimize(map.sum());
  state.SetItemsProcessed(state.iterations() * n);
}

// Registers 18 cases for one map type: three sizes, two key orders and three operations, under
// names such as "insert/random/1000/quon".
template <class M>
void register_all(const char* who) {
  for (usize n : {1000, 100000, 1000000}) {
    for (bool random : {true, false}) {
      std::string order = random ? "random" : "sequential";
      std::string tail = "/" + order + "/" + std::to_string(n) + "/" + who;
      benchmark::RegisterBenchmark(("insert" + tail).c_str(), insert_case<M>, n, random);
      benchmark::RegisterBenchmark(("lookup" + tail).c_str(), lookup_case<M>, n, random);
      benchmark::RegisterBenchmark(("iterate" + tail).c_str(), iterate_case<M>, n, random);
    }
  }
}

// The variable exists for its initializer, which registers the cases during static initialization,
// before main runs them.
const int registered = [] {
  register_all<Quon>("quon");
  register_all<Peer<StdMap>>("std_map");
#ifdef QUON_BENCH_HAVE_ABSL
  register_all<Peer<AbslMap>>("absl");
#endif
  return 0;
}();

}  // namespace
