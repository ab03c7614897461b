// test-labels: concurrency
#include "quon/std/thread/scoped.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;
using panics_caught::panic_message;
using thread::Scope;
using thread::ScopedJoinHandle;

namespace {

std::string text(Str s) { return std::string(s.as_chars(), s.len()); }

using ScopeTest = panics_caught::Quiet;

TEST(Scope, ThreadsUseLocalDataAndAllFinishBeforeItReturns) {
  // Each thread writes only its own element, so the writes need no lock, and the reads below come
  // after the scope has waited for them all.
  std::vector<u64> parts(8, 0);
  std::atomic<int> finished{0};
  u64 total = thread::scope([&](const Scope& s) {
    for (usize i = 0; i < parts.size(); ++i) {
      // Not joined: the scope waits for these.
      (void)s.spawn([&, i] {
        parts[i] = i * 10;
        ++finished;
      });
    }
    ScopedJoinHandle<u64> answer = s.spawn([] { return u64(1); });
    return std::move(answer).join().unwrap();
  });
  EXPECT_EQ(total, 1u);
  // None of the eight handles was joined, so a full count here proves the scope did the waiting.
  EXPECT_EQ(finished.load(), 8);
  for (usize i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i], i * 10);
}

TEST(Scope, ManyThreadsFinishingTogetherWakeTheOwner) {
  const int threads = 4;
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> arrived{0};
    thread::scope([&](const Scope& s) {
      for (int t = 0; t < threads; ++t)
        (void)s.spawn([&] {
          // Each thread spins until all four have arrived, so none can end before the last has
          // started and they finish close together.
          ++arrived;
          while (arrived.load() < threads) thread::yield_now();
        });
    });
    EXPECT_EQ(arrived.load(), threads);
  }
}

TEST_F(ScopeTest, AnUnjoinedPanicPanicsTheScopeAJoinedOneDoesNot) {
  // The scope panics with its own message; the thread's "lost" is not passed on.
  EXPECT_EQ(panic_message([] {
              thread::scope([](const Scope& s) {
                (void)s.spawn([] { quon::core::panicking::panic("lost", {}); });
              });
            }),
            "a scoped thread panicked");
  std::string joined;
  EXPECT_EQ(panic_message([&] {
              thread::scope([&](const Scope& s) {
                // Joining hands the panic to the caller as an error, so the scope treats it as
                // dealt with and returns normally.
                auto r = s.spawn([] { quon::core::panicking::panic("seen", {}); }).join();
                joined = text(std::move(r).unwrap_err().downcast_ref<Str>().unwrap());
              });
            }),
            "<no panic>");
  EXPECT_EQ(joined, "seen");
}

TEST_F(ScopeTest, TheFunctionsPanicGoesOnAfterEveryThreadFinished) {
  // Declared outside the scope's function because the thread still uses them after that function
  // has unwound.
  std::atomic<bool> go{false}, done{false};
  std::string message = panic_message([&] {
    thread::scope([&](const Scope& s) {
      (void)s.spawn([&] {
        while (!go.load()) thread::yield_now();
        done = true;
      });
      // The thread is held back until just before the panic. If the scope let the panic through
      // without waiting, done could still be false.
      go = true;
      quon::core::panicking::panic("the scope's own", {});
    });
  });
  EXPECT_EQ(message, "the scope's own");
  EXPECT_TRUE(done.load());
}

TEST(Scope, AFailedSpawnDoesNotHangTheScope) {
  bool failed = thread::scope([](const Scope& s) {
    // No stack of the largest possible size can be had, so the spawn fails before a thread runs.
    auto spawned = thread::Builder::make().stack_size(~usize(0)).spawn_scoped(s, [] {});
    // A failed spawn has to take back its entry in the count, or the scope would wait for a thread
    // that never existed.
    return spawned.is_err() && s.data().num_running_threads.load() == 0;
  });
  EXPECT_TRUE(failed);
}

TEST_F(ScopeTest, TooManyThreadsPanicAndLeaveTheCount) {
  std::string message;
  thread::scope([&](const Scope& s) {
    // Puts the count past its limit without starting that many threads.
    s.data().num_running_threads.store(quon::ISIZE_MAX + 1);
    message = panic_message([&] { (void)s.spawn([] {}); });
    // The refused spawn must leave the count as it found it.
    EXPECT_EQ(s.data().num_running_threads.load(), quon::ISIZE_MAX + 1);
    // Back to the true number, as the scope would otherwise wait for threads that do not exist.
    s.data().num_running_threads.store(0);
  });
  EXPECT_EQ(message, "too many running threads in thread scope");
}

TEST(Scope, ShowsItsCountFlagAndOwner) {
  // Taken on the thread that opens the scope, which is the one the scope records as its owner.
  u64 id = thread::current().id().as_u64();
  std::string shown =
      thread::scope([](const Scope& s) { return text(format("{:?}"_f, s).as_str()); });
  EXPECT_EQ(shown,
            "Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: Thread { id: "
            "ThreadId(" +
                std::to_string(id) + "), name: None, .. }, .. }");
  std::string named = thread::scope(
      [](const Scope& s) { return text(format("{:?}"_f, s.spawn([] { return 0; })).as_str()); });
  EXPECT_EQ(named, "ScopedJoinHandle { .. }");
}

}  // namespace
