// Channels against other queues between threads: a mutex + condition
// variable + deque queue, moodycamel's blocking queue, atomic_queue and
// Boost.Lockfree's bounded queue. Each case moves a batch of messages from
// its producers to one consumer; a rendezvous case times round trips
// against a mutex + condition variable hand-off that also waits for the taker.
#include <benchmark/benchmark.h>

#include <atomic_queue/atomic_queue.h>
#include <boost/lockfree/queue.hpp>
#include <concurrentqueue/blockingconcurrentqueue.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sync/mpsc.hpp"

using namespace quon::prelude;
namespace mpsc = quon::std::sync::mpsc;

namespace {

constexpr u64 BATCH = 100'000;  // messages per iteration, split among the producers

// The textbook queue: one lock, a condition variable for the consumer.
template <class T>
class MutexQueue {
 public:
  void push(T v) {
    {
      std::lock_guard<std::mutex> g(m_);
      q_.push_back(v);
    }
    cv_.notify_one();
  }
  T pop() {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return !q_.empty(); });
    T v = q_.front();
    q_.pop_front();
    return v;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> q_;
};

// `producers` threads each send their share through a sender of their own
// from `make_sender()` while this thread takes BATCH messages with `recv()`.
// (A handle shared by all, on this thread's stack, would falsely share a
// cache line with the consumer's loop.)
template <class MakeSender, class Recv>
void run_batch(int producers, MakeSender make_sender, Recv recv) {
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([&, p] {
      auto send = make_sender();
      for (u64 i = p; i < BATCH; i += producers) send(i + 1);  // never 0: atomic_queue's empty mark
    });
  u64 sum = 0;
  for (u64 i = 0; i < BATCH; ++i) sum += recv();
  for (auto& t : threads) t.join();
  benchmark::DoNotOptimize(sum);
}

void finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * BATCH); }

template <int PRODUCERS>
void unbounded_quon(benchmark::State& state) {
  for (auto _ : state) {
    auto [tx, rx] = mpsc::channel<u64>();
    run_batch(
        PRODUCERS, [&] { return [tx = tx.clone()](u64 v) mutable { tx.send(v).unwrap(); }; },
        [&] { return rx.recv().unwrap(); });
  }
  finish(state);
}
template <int PRODUCERS>
void unbounded_mutex_deque(benchmark::State& state) {
  for (auto _ : state) {
    MutexQueue<u64> q;
    run_batch(
        PRODUCERS, [&] { return [&q](u64 v) { q.push(v); }; }, [&] { return q.pop(); });
  }
  finish(state);
}
template <int PRODUCERS>
void unbounded_moodycamel(benchmark::State& state) {
  for (auto _ : state) {
    moodycamel::BlockingConcurrentQueue<u64> q;
    run_batch(
        PRODUCERS, [&] { return [&q](u64 v) { q.enqueue(v); }; },
        [&] {
          u64 v;
          q.wait_dequeue(v);
          return v;
        });
  }
  finish(state);
}
BENCHMARK(unbounded_quon<1>)
    ->Name("unbounded/producers_1/quon")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unbounded_mutex_deque<1>)
    ->Name("unbounded/producers_1/mutex_deque")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unbounded_moodycamel<1>)
    ->Name("unbounded/producers_1/moodycamel")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unbounded_quon<4>)
    ->Name("unbounded/producers_4/quon")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unbounded_mutex_deque<4>)
    ->Name("unbounded/producers_4/mutex_deque")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unbounded_moodycamel<4>)
    ->Name("unbounded/producers_4/moodycamel")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr usize BOUND = 1024;

void bounded_quon(benchmark::State& state) {
  for (auto _ : state) {
    auto [tx, rx] = mpsc::sync_channel<u64>(BOUND);
    run_batch(
        1, [&] { return [tx = tx.clone()](u64 v) mutable { tx.send(v).unwrap(); }; },
        [&] { return rx.recv().unwrap(); });
  }
  finish(state);
}
// The peers spin when full or empty: they have no blocking form.
void bounded_atomic_queue(benchmark::State& state) {
  for (auto _ : state) {
    atomic_queue::AtomicQueueB<u64> q(BOUND);
    run_batch(
        1, [&] { return [&q](u64 v) { q.push(v); }; }, [&] { return q.pop(); });
  }
  finish(state);
}
void bounded_boost_lockfree(benchmark::State& state) {
  for (auto _ : state) {
    boost::lockfree::queue<u64, boost::lockfree::capacity<BOUND - 1>> q;
    run_batch(
        1,
        [&] {
          return [&q](u64 v) {
            while (!q.push(v)) std::this_thread::yield();
          };
        },
        [&] {
          u64 v;
          while (!q.pop(v)) std::this_thread::yield();
          return v;
        });
  }
  finish(state);
}
BENCHMARK(bounded_quon)->Name("bounded1024/quon")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bounded_atomic_queue)
    ->Name("bounded1024/atomic_queue")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bounded_boost_lockfree)
    ->Name("bounded1024/boost_lockfree")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One thread, a send then a receive: the cost without contention.
void uncontended_quon(benchmark::State& state) {
  auto [tx, rx] = mpsc::channel<u64>();
  u64 sum = 0;
  for (auto _ : state) {
    tx.send(1).unwrap();
    sum += rx.recv().unwrap();
  }
  benchmark::DoNotOptimize(sum);
}
void uncontended_mutex_deque(benchmark::State& state) {
  MutexQueue<u64> q;
  u64 sum = 0;
  for (auto _ : state) {
    q.push(1);
    sum += q.pop();
  }
  benchmark::DoNotOptimize(sum);
}
void uncontended_moodycamel(benchmark::State& state) {
  moodycamel::BlockingConcurrentQueue<u64> q;
  u64 sum = 0;
  for (auto _ : state) {
    q.enqueue(1);
    u64 v;
    q.wait_dequeue(v);
    sum += v;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(uncontended_quon)->Name("uncontended_send_recv/quon");
BENCHMARK(uncontended_mutex_deque)->Name("uncontended_send_recv/mutex_deque");
BENCHMARK(uncontended_moodycamel)->Name("uncontended_send_recv/moodycamel");

// A rendezvous under one lock: `put` returns once `take` has the value.
class Handoff {
 public:
  void put(u64 v) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return !full_; });
    value_ = v;
    full_ = true;
    u64 mine = ++puts_;
    cv_.notify_all();
    cv_.wait(g, [&] { return takes_ >= mine; });
  }
  u64 take() {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return full_; });
    full_ = false;
    ++takes_;
    cv_.notify_all();
    return value_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  u64 value_ = 0, puts_ = 0, takes_ = 0;
  bool full_ = false;
};

constexpr u64 ROUND_TRIPS = 10'000;

// Ping through one channel, pong back through another.
template <class Ping, class Pong, class Echo>
void round_trips(Ping ping, Pong pong, Echo echo) {
  std::thread echoer([&] {
    for (u64 i = 0; i < ROUND_TRIPS; ++i) echo();
  });
  u64 sum = 0;
  for (u64 i = 0; i < ROUND_TRIPS; ++i) {
    ping(i);
    sum += pong();
  }
  echoer.join();
  benchmark::DoNotOptimize(sum);
}

void rendezvous_quon(benchmark::State& state) {
  for (auto _ : state) {
    auto [ping_tx, ping_rx] = mpsc::sync_channel<u64>(0);
    auto [pong_tx, pong_rx] = mpsc::sync_channel<u64>(0);
    round_trips([&](u64 v) { ping_tx.send(v).unwrap(); }, [&] { return pong_rx.recv().unwrap(); },
                [&] { pong_tx.send(ping_rx.recv().unwrap()).unwrap(); });
  }
  state.SetItemsProcessed(state.iterations() * ROUND_TRIPS);
}
void rendezvous_mutex_condvar(benchmark::State& state) {
  for (auto _ : state) {
    Handoff ping, pong;
    round_trips([&](u64 v) { ping.put(v); }, [&] { return pong.take(); },
                [&] { pong.put(ping.take()); });
  }
  state.SetItemsProcessed(state.iterations() * ROUND_TRIPS);
}
BENCHMARK(rendezvous_quon)
    ->Name("rendezvous_round_trip/quon")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rendezvous_mutex_condvar)
    ->Name("rendezvous_round_trip/mutex_condvar")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
