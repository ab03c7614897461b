// Locks and once-cells against their C++ counterparts: an uncontended
// mutex, a counter contended by 2, 4 and 8 threads, a read-mostly
// reader-writer lock, the re-entrant mutex, and the fast path of `Once` and
// `OnceLock` against a function-local `static`.
#include <benchmark/benchmark.h>

#include <mutex>
#include <shared_mutex>

#include "quon/prelude.hpp"
#include "quon/std/sync.hpp"

using namespace quon::prelude;
using quon::std::sync::Mutex;
using quon::std::sync::Once;
using quon::std::sync::OnceLock;
using quon::std::sync::ReentrantMutex;
using quon::std::sync::RwLock;

namespace {

// Times lock, unlock and already-initialised checks, pairing each of our types with a standard C++
// peer. Uncontended cases keep the lock local to the function, so one thread owns it; the
// contended and read-mostly cases use namespace-scope locks, because every benchmark thread enters
// the function itself and must meet the others at the same object. The last group measures the
// check made once initialisation is over, with its cells also at namespace scope so that they stay
// initialised between runs.
void mutex_uncontended_quon(benchmark::State& state) {
  Mutex<u64> m(0);
  // The guard is a temporary that dies at the end of this statement, so the lock is free again
  // before the next iteration takes it.
  for (auto _ : state) *m.lock().unwrap() += 1;
  benchmark::DoNotOptimize(*m.lock().unwrap());
}
BENCHMARK(mutex_uncontended_quon)->Name("mutex_uncontended/quon");

void mutex_uncontended_std(benchmark::State& state) {
  std::mutex m;
  u64 n = 0;
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(m);
    n += 1;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(mutex_uncontended_std)->Name("mutex_uncontended/std_mutex");

void remutex_uncontended_quon(benchmark::State& state) {
  ReentrantMutex<u64> m(0);
  for (auto _ : state) benchmark::DoNotOptimize(*m.lock());
}
BENCHMARK(remutex_uncontended_quon)->Name("remutex_uncontended/quon");

void remutex_uncontended_std(benchmark::State& state) {
  std::recursive_mutex m;
  u64 n = 0;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> g(m);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(remutex_uncontended_std)->Name("remutex_uncontended/std_recursive_mutex");

// Contended: every benchmark thread works on one shared lock. The times are
// wall-clock time per operation of each thread.
Mutex<u64> CONTENDED_QUON(0);
std::mutex CONTENDED_STD;
u64 contended_std_count = 0;

void contended_quon(benchmark::State& state) {
  for (auto _ : state) *CONTENDED_QUON.lock().unwrap() += 1;
}
// The range doubles from 2 to 8, giving runs with 2, 4 and 8 threads.
BENCHMARK(contended_quon)->Name("contended_counter/quon")->ThreadRange(2, 8)->UseRealTime();

void contended_std(benchmark::State& state) {
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(CONTENDED_STD);
    contended_std_count += 1;
  }
}
BENCHMARK(contended_std)->Name("contended_counter/std_mutex")->ThreadRange(2, 8)->UseRealTime();

// Read-mostly: one write in 64 operations.
constexpr u64 WRITE_EVERY = 64;
RwLock<u64> SHARED_QUON(0);
std::shared_mutex SHARED_STD;
u64 shared_std_value = 0;

void rwlock_read_mostly_quon(benchmark::State& state) {
  // Both are per thread: each of the 4 threads counts its own operations, so writes are not
  // coordinated between them.
  u64 i = 0, sum = 0;
  for (auto _ : state) {
    // The increment comes first, so operations 1 to 63 read and the 64th writes. The peer must
    // keep the same test for the mix to match.
    if (++i % WRITE_EVERY == 0)
      *SHARED_QUON.write().unwrap() += 1;
    else
      sum += *SHARED_QUON.read().unwrap();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(rwlock_read_mostly_quon)->Name("rwlock_read_mostly/quon")->Threads(4)->UseRealTime();

void rwlock_read_mostly_std(benchmark::State& state) {
  u64 i = 0, sum = 0;
  for (auto _ : state) {
    if (++i % WRITE_EVERY == 0) {
      std::unique_lock<std::shared_mutex> g(SHARED_STD);
      shared_std_value += 1;
    } else {
      std::shared_lock<std::shared_mutex> g(SHARED_STD);
      sum += shared_std_value;
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(rwlock_read_mostly_std)
    ->Name("rwlock_read_mostly/std_shared_mutex")
    ->Threads(4)
    ->UseRealTime();

void rwlock_read_uncontended_quon(benchmark::State& state) {
  RwLock<u64> l(1);
  for (auto _ : state) benchmark::DoNotOptimize(*l.read().unwrap());
}
BENCHMARK(rwlock_read_uncontended_quon)->Name("rwlock_read_uncontended/quon");

void rwlock_read_uncontended_std(benchmark::State& state) {
  std::shared_mutex l;
  u64 n = 1;
  for (auto _ : state) {
    std::shared_lock<std::shared_mutex> g(l);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(rwlock_read_uncontended_std)->Name("rwlock_read_uncontended/std_shared_mutex");

// The fast paths, after initialisation.
constinit Once ONCE;
constinit OnceLock<u64> CELL;

// Kept out of line: were the call folded to a constant, the static below could be initialised
// statically and lose the guard check that is being timed.
QUON_NOINLINE u64 make_value() { return 42; }

u64 static_local() {
  // Initialised on the first call; later calls only test the compiler's guard and load the value.
  static u64 value = make_value();
  return value;
}

void once_done_quon(benchmark::State& state) {
  u64 n = 0;
  for (auto _ : state) {
    // The closure runs once per process. The library may call this function several times while it
    // settles on an iteration count, and in those later calls n stays 0; only the cost of the
    // check matters.
    ONCE.call_once([&] { n = make_value(); });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(once_done_quon)->Name("once_completed/quon");

void once_lock_done_quon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CELL.get_or_init(make_value));
}
BENCHMARK(once_lock_done_quon)->Name("once_lock_completed/quon");

void static_local_done(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(static_local());
}
BENCHMARK(static_local_done)->Name("once_completed/static_local");
// The same function is registered under a second name, so that both the Once and the OnceLock case
// have a peer.
BENCHMARK(static_local_done)->Name("once_lock_completed/static_local");

}  // namespace
