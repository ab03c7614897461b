/*
 * Checks that a sleep lasts at least as long as asked, carries on after signals and turns other
 * failures into assertion failures. Signals come from a second thread that keeps interrupting the
 * sleeper. Failures come from a seccomp filter that makes the kernel refuse the sleeping calls; as
 * a filter cannot be removed, it is put only on a short-lived thread or in a death test's child.
 * Tests that need it are skipped where it cannot be installed.
 */
#include "quon/std/thread/sleep.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"
#include "quon/std/time.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::std::time::Instant;
namespace thread = quon::std::thread;

namespace {

TEST(Sleep, LastsAtLeastTheDuration) {
  Instant start = Instant::now();
  thread::sleep(Duration::from_millis(15));
  EXPECT_GE(start.elapsed(), Duration::from_millis(15));
  start = Instant::now();
  thread::sleep_ms(5);
  EXPECT_GE(start.elapsed(), Duration::from_millis(5));
  thread::yield_now();
}

// Global because a signal handler is a plain function and cannot capture a local.
std::atomic<int> signals_seen{0};

TEST(Sleep, ResumesAfterSignalHandlersUntilTheWholeDurationHasPassed) {
  struct sigaction action = {};
  action.sa_handler = [](int) { signals_seen.fetch_add(1); };
  sigemptyset(&action.sa_mask);  // no SA_RESTART: the sleep really is interrupted
  struct sigaction previous;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  std::atomic<bool> done{false};
  Instant start = Instant::now();
  pthread_t sleeper = pthread_self();
  std::thread interrupter([&] {
    while (!done.load()) {
      // Aimed at the sleeping thread itself; a signal sent to the process could be handled by any
      // of its threads.
      pthread_kill(sleeper, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  thread::sleep(Duration::from_millis(200));
  Duration slept = start.elapsed();
  done = true;
  // Joined before the old handler comes back, since a late SIGUSR1 under the default action would
  // kill the process.
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GE(slept, Duration::from_millis(200));
  // A signal every 20 ms allows about ten in 200 ms; asking for two leaves room for slow
  // scheduling.
  EXPECT_GE(signals_seen.load(), 2);
}

// Makes the calling thread's sleeping system calls fail with EPERM; false
// where filters cannot be installed.
bool forbid_sleeping() {
  // Loads the system call number and compares it twice. A match skips 2 or 1 instructions, both
  // landing on the EPERM return; with no match control falls through to the allow.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_nanosleep, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clock_nanosleep, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  // The first call must come before the second: without privileges the kernel accepts a filter
  // only once no_new_privs is set.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` on a thread whose sleeping calls fail; false (without running
// it) where filters cannot be installed. A filter binds only its own thread.
template <class F>
bool without_sleeping(F body) {
  bool installed = false;
  std::thread([&] {
    installed = forbid_sleeping();
    if (installed) body();
  }).join();
  return installed;
}

TEST(Sleep, AZeroDurationMakesNoSystemCall) {
  bool ran = without_sleeping([] {
    timespec probe{0, 1};
    // Shows that a real call would fail, without which the two zero sleeps below would prove
    // nothing.
    ASSERT_EQ(nanosleep(&probe, nullptr), -1);  // the filter is in force
    ASSERT_EQ(errno, EPERM);
    thread::sleep(Duration::ZERO);  // a call would fail the EINTR assertion
    thread::sleep_ms(0);
  });
  if (!ran) GTEST_SKIP() << "seccomp filters are not available";
}

TEST(SleepDeathTest, FailuresOtherThanInterruptionAreAssertionFailures) {
  // The empty body only tests whether filters can be installed.
  if (!without_sleeping([] {})) GTEST_SKIP() << "seccomp filters are not available";
  // One nanosecond is enough to make the system call. The report compares the error received, 1
  // for EPERM, with the only one tolerated, 4 for EINTR.
  EXPECT_DEATH(
      {
        (void)forbid_sleeping();
        thread::sleep(Duration::from_nanos(1));
      },
      "assertion failed: `\\(left == right\\)`\n  left: `1`,\n right: `4`");
}

}  // namespace
