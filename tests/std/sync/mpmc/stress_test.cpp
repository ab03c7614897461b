// test-labels: concurrency
// Many threads on one channel, per flavour: nothing lost, nothing twice,
// each producer's order kept, and every end-of-life race freeing once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sync/mpmc.hpp"
#include "std/sync/channel_fixtures.hpp"

using namespace quon::prelude;
using namespace channel_test;
using quon::Duration;
namespace mpmc = quon::std::sync::mpmc;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr u32 SCALE = 5;  // sanitized builds run several times slower
#else
constexpr u32 SCALE = 1;
#endif

struct Msg {
  u32 producer;
  u32 seq;
};

// Messages per producer: a rendezvous costs a wake-up per message.
u32 per_producer(Flavor f) { return (f == Flavor::Zero ? 4'000 : 40'000) / SCALE; }

class Stress : public ::testing::TestWithParam<Flavor> {};
INSTANTIATE_TEST_SUITE_P(Channels, Stress,
                         ::testing::Values(Flavor::Array, Flavor::List, Flavor::Zero), flavor_name);

TEST_P(Stress, ProducersByConsumersLoseNothingAndKeepOrder) {
  const u32 producers = threads_per_side(), consumers = threads_per_side();
  const u32 n = per_producer(GetParam());
  std::vector<std::vector<Msg>> got(consumers);
  {
    auto [tx, rx] = make<Msg>(GetParam(), 16);
    std::vector<std::thread> threads;
    for (u32 p = 0; p < producers; ++p)
      threads.emplace_back([p, n, tx = tx.clone()]() mutable {
        for (u32 i = 0; i < n; ++i) tx.send(Msg{p, i}).unwrap();
      });
    for (u32 c = 0; c < consumers; ++c)
      threads.emplace_back([&got, c, rx = rx.clone()]() mutable {
        for (;;) {
          auto m = rx.recv();
          if (m.is_err()) return;
          got[c].push_back(std::move(m).unwrap());
        }
      });
    { auto drop_last_sender = std::move(tx); }
    for (auto& t : threads) t.join();
  }
  std::vector<std::vector<u32>> seen(producers);
  for (const auto& mine : got) {
    std::vector<i64> last(producers, -1);
    for (Msg m : mine) {
      ASSERT_LT(m.producer, producers);
      ASSERT_GT(i64(m.seq), last[m.producer]) << "producer " << m.producer << " out of order";
      last[m.producer] = m.seq;
      seen[m.producer].push_back(m.seq);
    }
  }
  for (auto& s : seen) {
    std::sort(s.begin(), s.end());
    ASSERT_EQ(s.size(), n);
    for (u32 i = 0; i < n; ++i) ASSERT_EQ(s[i], i);
  }
}

// Time limits racing with partners: every message is either delivered or
// handed back, never both and never neither.
TEST_P(Stress, TimeoutsDecideExactlyOnce) {
  const u32 rounds = 3'000 / SCALE;
  auto [tx, rx] = make<u32>(GetParam(), 1);
  std::vector<u32> delivered, received;
  std::thread producer([&, tx = std::move(tx)]() mutable {
    for (u32 i = 0; i < rounds; ++i)
      if (tx.send_timeout(i, Duration::from_micros(i % 50)).is_ok()) delivered.push_back(i);
  });
  for (;;) {
    auto m = rx.recv_timeout(Duration::from_micros(37));
    if (m.is_ok()) {
      received.push_back(m.unwrap());
    } else if (m.unwrap_err().is_disconnected()) {
      break;
    }
  }
  producer.join();
  EXPECT_EQ(received, delivered);
}

// Runs `rounds` rounds on `workers` threads that live through all of
// them: each round, `setup(r)` on this thread, then `work(w)` on every
// worker at once, then `check(r)` here.
template <class Setup, class Work, class Check>
void in_rounds(u32 workers, u32 rounds, Setup setup, Work work, Check check) {
  std::barrier sync(workers + 1);
  std::vector<std::thread> threads;
  for (u32 w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      for (u32 r = 0; r < rounds; ++r) {
        sync.arrive_and_wait();
        work(w);
        sync.arrive_and_wait();
      }
    });
  for (u32 r = 0; r < rounds; ++r) {
    setup(r);
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    check(r);
  }
  for (auto& t : threads) t.join();
}

// The first messages of fresh unbounded channels race with the receiver's
// drop, which discards them while the first block may still be going in.
TEST(StressList, ReceiverDroppedDuringFirstSends) {
  const u32 senders = threads_per_side();
  std::vector<Option<mpmc::Sender<Tracked>>> txs(senders);
  Option<mpmc::Receiver<Tracked>> rx;
  in_rounds(
      senders + 1, 2'000 / SCALE,
      [&](u32) {
        auto [tx, fresh] = mpmc::channel<Tracked>();
        for (auto& t : txs) t = Some(tx.clone());
        rx = Some(std::move(fresh));
      },
      [&](u32 w) {
        if (w == senders) {
          rx = None;
          return;
        }
        for (int i = 0; i < 3; ++i) (void)txs[w].unwrap().send(Tracked(i));
        txs[w] = None;
      },
      [&](u32 r) { ASSERT_EQ(Tracked::live.load(), 0) << "round " << r; });
}

// Every handle of a channel dropped at once, each on its own thread: the
// channel is disconnected and freed exactly once (the sanitizers check the
// freeing).
TEST_P(Stress, HandlesDroppedOnManyThreadsAtOnce) {
  const u32 senders = 2 * threads_per_side(), receivers = threads_per_side();
  std::vector<Option<mpmc::Sender<Tracked>>> txs(senders);
  std::vector<Option<mpmc::Receiver<Tracked>>> rxs(receivers);
  Option<mpmc::Receiver<Tracked>> rx;
  in_rounds(
      senders + receivers, 1'000 / SCALE,
      [&](u32) {
        auto [tx, first] = make<Tracked>(GetParam(), 4);
        if (GetParam() != Flavor::Zero) tx.send(Tracked(0)).unwrap();
        for (auto& t : txs) t = Some(tx.clone());
        for (auto& c : rxs) c = Some(first.clone());
        rx = Some(std::move(first));
      },
      [&](u32 w) {
        if (w < senders) {
          txs[w] = None;
        } else {
          rxs[w - senders] = None;
        }
      },
      [&](u32) {
        if (GetParam() != Flavor::Zero) {
          ASSERT_EQ(rx.unwrap().recv().unwrap().value, 0);
        }
        ASSERT_TRUE(rx.unwrap().recv().is_err());
        rx = None;
      });
  EXPECT_EQ(Tracked::live.load(), 0);
}

// A small ring, one producer and one consumer: laps wrap many times.
TEST(StressArray, LapsWrapUnderContention) {
  for (usize cap : {usize{1}, usize{3}}) {
    const u32 n = 100'000 / SCALE;
    auto [tx, rx] = mpmc::sync_channel<u32>(cap);
    std::thread producer([&, tx = std::move(tx)]() mutable {
      for (u32 i = 0; i < n; ++i) tx.send(i).unwrap();
    });
    for (u32 i = 0; i < n; ++i) ASSERT_EQ(rx.recv().unwrap(), i);
    producer.join();
    EXPECT_TRUE(rx.recv().is_err());
  }
}

}  // namespace
