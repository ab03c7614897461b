// Thread primitives against their C++ counterparts: a park/unpark
// ping-pong against a mutex and condition variable, thread-local access
// against a `thread_local` with a constructor, and the current thread's
// handle, kept and borrowed, against its id.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "quon/core/cell.hpp"
#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {

// One round: the main thread hands the turn to the partner and waits for it
// to come back.
void ping_pong_quon(benchmark::State& state) {
  std::atomic<int> turn{0};  // 0: main's, 1: partner's, 2: stop
  Option<thread::Thread> partner_handle;
  thread::Thread main_handle = thread::current();
  std::atomic<bool> ready{false};
  std::thread partner([&] {
    partner_handle = Some(thread::current());
    ready.store(true, std::memory_order_release);
    for (;;) {
      int t;
      while ((t = turn.load(std::memory_order_acquire)) == 0) thread::park();
      if (t == 2) return;
      turn.store(0, std::memory_order_release);
      main_handle.unpark();
    }
  });
  while (!ready.load(std::memory_order_acquire)) std::this_thread::yield();
  thread::Thread& other = partner_handle.unwrap();
  for (auto _ : state) {
    turn.store(1, std::memory_order_release);
    other.unpark();
    while (turn.load(std::memory_order_acquire) != 0) thread::park();
  }
  turn.store(2, std::memory_order_release);
  other.unpark();
  partner.join();
}
BENCHMARK(ping_pong_quon)->Name("ping_pong/quon");

void ping_pong_condvar(benchmark::State& state) {
  std::mutex m;
  std::condition_variable to_partner, to_main;
  int turn = 0;
  std::thread partner([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      to_partner.wait(lock, [&] { return turn != 0; });
      if (turn == 2) return;
      turn = 0;
      to_main.notify_one();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(m);
    turn = 1;
    to_partner.notify_one();
    to_main.wait(lock, [&] { return turn == 0; });
  }
  {
    std::lock_guard<std::mutex> lock(m);
    turn = 2;
  }
  to_partner.notify_one();
  partner.join();
}
BENCHMARK(ping_pong_condvar)->Name("ping_pong/mutex_condvar");

struct Counter {
  u64 n;
  Counter() : n(1) { benchmark::ClobberMemory(); }
  ~Counter() { benchmark::DoNotOptimize(n); }
};

QUON_THREAD_LOCAL(static, Counter, QUON_COUNTER, Counter());

void tls_quon(benchmark::State& state) {
  for (auto _ : state) QUON_COUNTER.with([](Counter& c) { benchmark::DoNotOptimize(++c.n); });
}
BENCHMARK(tls_quon)->Name("thread_local_access/quon");

thread_local Counter CXX_COUNTER;

void tls_cxx(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(++CXX_COUNTER.n);
}
BENCHMARK(tls_cxx)->Name("thread_local_access/cxx_thread_local");

void current_quon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(thread::current().id());
}
BENCHMARK(current_quon)->Name("current_thread/quon");

void current_std(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::this_thread::get_id());
}
BENCHMARK(current_std)->Name("current_thread/this_thread_get_id");

// The borrowed handle, as the library's own callers use it: no count changes.
void current_borrowed_quon(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(thread::with_current([](const thread::Thread& t) { return t.id(); }));
}
BENCHMARK(current_borrowed_quon)->Name("current_thread_borrowed/quon");
BENCHMARK(current_std)->Name("current_thread_borrowed/this_thread_get_id");

}  // namespace
