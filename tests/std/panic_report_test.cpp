// test-labels: concurrency
// The default hook's report reaches standard error in one write, so that the
// reports of threads panicking at once stay whole.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

namespace {
std::mutex writes_lock;
std::vector<std::string> stderr_writes;  // each write to descriptor 2, kept instead of shown
}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t len) {
  if (fd != 2) return static_cast<ssize_t>(syscall(SYS_write, fd, buf, len));
  std::lock_guard<std::mutex> g(writes_lock);
  stderr_writes.emplace_back(static_cast<const char*>(buf), len);
  return static_cast<ssize_t>(len);
}

namespace {

void panic_with(u64 thread, u64 round) {
  (void)panic::catch_unwind([&] {
    quon::core::panicking::panic_fmt(format_args("panic {} of {}"_f, round, thread), {});
  });
}

TEST(PanicReport, EachReportIsOneWrite) {
  panic::set_backtrace_style(panic::BacktraceStyle::Off);
  panic_with(0, 0);  // the first report also carries the backtrace note
  ASSERT_EQ(stderr_writes.size(), 1u);
  EXPECT_EQ(stderr_writes[0],
            "thread '<unnamed>' panicked at 'panic 0 of 0', tests/std/panic_report_test.cpp:36:37\n"
            "note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace\n");

  constexpr u64 THREADS = 4, ROUNDS = 50;
  std::vector<std::thread> threads;
  for (u64 t = 1; t <= THREADS; ++t)
    threads.emplace_back([t] {
      for (u64 i = 0; i < ROUNDS; ++i) panic_with(t, i);
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(stderr_writes.size(), 1 + THREADS * ROUNDS);
  for (usize i = 1; i < stderr_writes.size(); ++i) {
    const std::string& w = stderr_writes[i];
    EXPECT_TRUE(w.starts_with("thread '<unnamed>' panicked at 'panic ") &&
                w.ends_with("', tests/std/panic_report_test.cpp:36:37\n") &&
                w.find('\n') == w.size() - 1)
        << w;
  }
}

// The first line is put together without the formatting engine: the
// numbers at their extremes, and a message longer than the report's buffer,
// which goes out whole, in order, in buffer-sized writes.
TEST(PanicReport, LineTextAtTheLimits) {
  panic::set_backtrace_style(panic::BacktraceStyle::Off);
  const std::string note =
      "note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace\n";
  const std::string long_message(10000, 'm');
  struct Case {
    std::string message;
    u32 line, col;
    std::string expected;
  } cases[] = {
      {"boom", 0, 0, "thread '<unnamed>' panicked at 'boom', src/main.q:0:0\n"},
      {"é", 4294967295u, 4294967295u,
       "thread '<unnamed>' panicked at 'é', src/main.q:4294967295:4294967295\n"},
      {"", 1, 10, "thread '<unnamed>' panicked at '', src/main.q:1:10\n"},
      {long_message, 123, 45,
       "thread '<unnamed>' panicked at '" + long_message + "', src/main.q:123:45\n"},
  };
  for (const Case& c : cases) {
    Location loc = Location::internal_constructor("src/main.q", 10, c.line, c.col);
    Str message = Str::from_utf8_unchecked(c.message.data(), c.message.size());
    quon::core::panic::PanicInfo info(nullptr, &loc, true);
    info.set_payload(quon::core::any::AnyRef::of(message));
    stderr_writes.clear();
    quon::std::panicking::default_hook(info);
    std::string all;
    for (const std::string& w : stderr_writes) all += w;
    // Only the first panic of the process carries the note.
    if (all.ends_with(note)) all.resize(all.size() - note.size());
    EXPECT_EQ(all, c.expected);
    EXPECT_EQ(stderr_writes.size(), (c.expected.size() + 4095) / 4096) << c.expected.size();
  }
}

}  // namespace
