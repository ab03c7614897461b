// test-labels: concurrency
#include "quon/std/thread/park.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"
#include "quon/std/time.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::std::thread::current;
using quon::std::thread::park;
using quon::std::thread::park_timeout;
using quon::std::thread::Thread;
using quon::std::time::Instant;

namespace {

// Runs `body` on a thread of its own, so each test starts with no token.
template <class F>
void on_fresh_thread(F body) {
  std::thread(body).join();
}

TEST(Park, AnUnparkBeforeParkMakesItReturnAtOnce) {
  on_fresh_thread([] {
    current().unpark();
    park();
    current().unpark();
    park_timeout(Duration::from_secs(3600));
    // Several unparks leave one token.
    current().unpark();
    current().unpark();
    park();
    Instant start = Instant::now();
    park_timeout(Duration::from_millis(20));
    EXPECT_GE(start.elapsed(), Duration::from_millis(20));
  });
}

TEST(Park, TimeoutsWaitAtLeastTheirLimit) {
  on_fresh_thread([] {
    park_timeout(Duration::ZERO);
    Instant start = Instant::now();
    quon::std::thread::park_timeout_ms(15);
    EXPECT_GE(start.elapsed(), Duration::from_millis(15));
  });
}

TEST(Park, TheLargestTimeoutWaitsForTheUnpark) {
  on_fresh_thread([] {
    Thread me = current();
    Instant start = Instant::now();
    std::thread waker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      me.unpark();
    });
    park_timeout(Duration::MAX);
    EXPECT_GE(start.elapsed(), Duration::from_millis(20));
    waker.join();
  });
}

// Writes before an unpark are visible after the park it ends.
TEST(Park, UnparkPublishesEarlierWrites) {
  int payload = 0;  // deliberately not atomic
  Thread main_thread = current();
  Option<Thread> partner_handle;
  std::atomic<bool> partner_ready{false};
  constexpr int ROUNDS = 1500;
  std::thread partner([&] {
    partner_handle = Some(current());
    partner_ready.store(true, std::memory_order_release);
    for (int i = 0; i < ROUNDS; ++i) {
      park();
      EXPECT_EQ(payload, 2 * i + 1);
      payload += 1;
      main_thread.unpark();
    }
  });
  while (!partner_ready.load(std::memory_order_acquire)) std::this_thread::yield();
  Thread& other = partner_handle.unwrap();
  for (int i = 0; i < ROUNDS; ++i) {
    payload += 1;
    other.unpark();
    park();
    ASSERT_EQ(payload, 2 * i + 2);
  }
  partner.join();
}

// An unpark that lands just as a time-out expires must not leave a signal
// in the semaphore: the next park would return early. Each round aims one
// unpark at the moment the previous rounds' time-outs came back, then checks
// that a park waits its full time.
TEST(Park, AnUnparkRacingAnExpiryLeavesNoStraySignal) {
  constexpr int ROUNDS = 1500;
  constexpr u64 LIMIT_NS = 50'000;
  std::atomic<int> round{0}, unparked{0};
  std::atomic<u64> started_at{0}, took{LIMIT_NS};
  Option<Thread> subject_handle;
  std::atomic<bool> ready{false};
  std::thread racer([&] {
    while (!ready.load(std::memory_order_acquire)) std::this_thread::yield();
    std::minstd_rand rng(5);
    for (int r = 1; r <= ROUNDS; ++r) {
      while (round.load(std::memory_order_acquire) != r) {}
      u64 aim = started_at.load() + took.load() - rng() % 12'000;
      while (Instant::now().ticks() < aim) {}
      subject_handle.unwrap().unpark();
      unparked.store(r, std::memory_order_release);
    }
  });
  subject_handle = Some(current());
  ready.store(true, std::memory_order_release);
  for (int r = 1; r <= ROUNDS; ++r) {
    Instant start = Instant::now();
    started_at.store(start.ticks());
    round.store(r, std::memory_order_release);
    park_timeout(Duration::from_nanos(LIMIT_NS));
    u64 elapsed = u64(start.elapsed().as_nanos());
    if (elapsed >= LIMIT_NS) took.store((took.load() * 7 + elapsed) / 8);
    while (unparked.load(std::memory_order_acquire) != r) {}
    current().unpark();  // whatever token is left, there is one now
    park();
    Instant check = Instant::now();
    park_timeout(Duration::from_micros(100));
    ASSERT_GE(check.elapsed(), Duration::from_micros(100)) << "round " << r;
  }
  racer.join();
}

// Many threads park, some with time-outs, while several others unpark them;
// a lost wake-up would leave a worker parked forever.
TEST(Park, NoWakeUpIsLostUnderStress) {
  constexpr int WORKERS = 6, SENDERS = 3, POSTS_PER_SENDER = 10000;
  constexpr u64 TOTAL = SENDERS * POSTS_PER_SENDER;
  struct Slot {
    std::atomic<u64> posted{0};
    Option<Thread> handle;
  };
  std::vector<Slot> slots(WORKERS);
  std::atomic<int> registered{0}, finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < WORKERS; ++w) {
    workers.emplace_back([&, w] {
      slots[w].handle = Some(current());
      registered.fetch_add(1, std::memory_order_release);
      std::minstd_rand rng(w + 10);
      u64 received = 0;
      while (received < TOTAL) {
        u64 posted = slots[w].posted.load(std::memory_order_acquire);
        if (posted > received) {
          received = posted;
          continue;
        }
        switch (rng() % 4) {
          case 0: park_timeout(Duration::from_micros(rng() % 200)); break;
          case 1: {
            // A token granted before the park must end it at once.
            current().unpark();
            park();
            break;
          }
          default: park(); break;
        }
      }
      finished.fetch_add(1);
    });
  }
  while (registered.load(std::memory_order_acquire) < WORKERS) std::this_thread::yield();
  std::vector<std::thread> senders;
  for (int s = 0; s < SENDERS; ++s) {
    senders.emplace_back([&, s] {
      std::minstd_rand rng(s + 100);
      for (int i = 0; i < POSTS_PER_SENDER; ++i) {
        for (int w = 0; w < WORKERS; ++w) {
          slots[w].posted.fetch_add(1, std::memory_order_release);
          slots[w].handle.unwrap().unpark();
        }
        if (rng() % 8 == 0) std::this_thread::yield();
      }
    });
  }
  for (auto& s : senders) s.join();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (finished.load() < WORKERS) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "a worker missed its wake-up";
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& w : workers) w.join();
}

}  // namespace
