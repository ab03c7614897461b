// test-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;
namespace panicking = quon::std::panicking;

// Panics caught on many threads at once: each thread counts its own, every
// hook run sees a count of 1, and all counts are back to 0 afterwards.
TEST(PanicThreads, CountsArePerThread) {
  // The hook lambda captures nothing, so the counters it updates need static storage.
  static std::atomic<usize> hooks{0};
  static std::atomic<usize> bad_counts{0};
  panicking::set_hook([](const quon::core::panic::PanicInfo&) {
    hooks.fetch_add(1);
    // The hook runs while its own panic is still in flight, so its thread reads 1; a count shared
    // by the eight threads could read higher.
    if (panicking::panic_count::get_count() != 1) bad_counts.fetch_add(1);
  });
  constexpr usize THREADS = 8, PANICS = 200;
  std::atomic<usize> caught{0};
  std::vector<std::thread> threads;
  for (usize t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (usize i = 0; i < PANICS; ++i) {
        auto r = panic::catch_unwind(
            [&] { quon::core::panicking::panic_fmt(format_args("{}/{}"_f, t, i), {}); });
        String expected = format("{}/{}"_f, t, i);
        if (r.is_err() &&
            std::move(r).unwrap_err().downcast_ref<String>().unwrap().as_str() == expected.as_str())
          caught.fetch_add(1);
        // Once the panic is caught this thread must no longer count as panicking, or the next
        // round would start from a wrong count.
        if (panicking::panicking()) bad_counts.fetch_add(1);
      }
    });
  }
  // Joining comes first because the threads use `caught` by reference and still need the hook.
  for (auto& t : threads) t.join();
  (void)panicking::take_hook();
  // 8 threads times 200 panics gives 1600 catches and as many hook runs.
  EXPECT_EQ(caught.load(), THREADS * PANICS);
  EXPECT_EQ(hooks.load(), THREADS * PANICS);
  EXPECT_EQ(bad_counts.load(), 0u);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
}
