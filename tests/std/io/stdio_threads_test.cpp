// test-labels: concurrency
#include <stdio.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "std/io/stdio_fixtures.hpp"

using namespace stdio_test;

// One print is one write under the lock: lines never mix, and each thread's
// lines arrive in its own order.
TEST(StdioThreads, LinesFromThreadsDoNotMix) {
  static constexpr usize THREADS = 8, LINES = 100;
  Redirect pipe(1);
  std::vector<std::thread> threads;
  for (usize t = 0; t < THREADS; ++t)
    threads.emplace_back([t] {
      for (usize i = 0; i < LINES; ++i) println("thread {} line {} of {}"_f, t, i, LINES);
    });
  for (auto& t : threads) t.join();
  std::istringstream lines(pipe.read());
  std::vector<usize> next(THREADS, 0);
  usize seen = 0;
  for (std::string line; std::getline(lines, line); ++seen) {
    unsigned t, i, n;
    ASSERT_EQ(sscanf(line.c_str(), "thread %u line %u of %u", &t, &i, &n), 3) << line;
    ASSERT_EQ(str(format("thread {} line {} of {}"_f, t, i, n).as_str()), line);
    ASSERT_LT(t, THREADS);
    EXPECT_EQ(i, next[t]++);
  }
  EXPECT_EQ(seen, THREADS * LINES);
}

// A Display implementation that fails or panics halfway leaves both stream
// locks free for other threads; what it wrote stays in the stream.
TEST_F(Quiet, BrokenDisplayReleasesTheLock) {
  Redirect out(1), err(2);
  EXPECT_EQ(panic_message([] { println("a{}b"_f, Halfway{true}); }), "halfway");
  EXPECT_TRUE(finishes_on_another_thread([] { println(" from a thread"_f); }));
  EXPECT_EQ(out.read(), "a[half from a thread\n");
  EXPECT_EQ(panic_message([] { eprintln("c{}d"_f, Halfway{false}); }),
            "failed printing to stderr: formatter error");
  EXPECT_EQ(panic_message([] { eprintln("e{}f"_f, Halfway{true}); }), "halfway");
  EXPECT_TRUE(finishes_on_another_thread([] { eprintln(" from a thread"_f); }));
  EXPECT_EQ(err.read(), "c[halfe[half from a thread\n");
}

TEST(StdioThreads, CaptureIsPerThread) {
  Redirect out(1);
  io::stdio::CaptureBuffer captured = io::stdio::CaptureBuffer::make();
  Option<io::stdio::CaptureBuffer> before = io::set_output_capture(Some(captured.clone()));
  std::thread([] {
    println("not captured"_f);
    // A new thread starts without a capture, whatever its parent has.
    EXPECT_TRUE(io::set_output_capture(None).is_none());
  }).join();
  println("captured"_f);
  (void)io::set_output_capture(std::move(before));
  EXPECT_EQ(out.read(), "not captured\n");
  EXPECT_EQ(str(*captured->lock().unwrap()), "captured\n");
}
