// A panic that unwinds out of the parker call, here raised by a signal
// handler while the thread waits, cannot be survived: the parker's state and
// semaphore would disagree. (Not run under ThreadSanitizer, which holds a
// signal back until the thread leaves the wait.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/thread/park.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {

// Parks with `park` while another thread sends a signal whose handler panics.
void park_into_a_panicking_signal(void (*park)()) {
  struct sigaction action = {};
  action.sa_handler = [](int) { quon::core::panicking::panic("signal while parked", {}); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  pthread_t parker = pthread_self();
  std::thread([parker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(parker, SIGUSR1);
  }).detach();
  park();
}

TEST(ParkDeathTest, APanicOutOfTheParkerEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* report =
      "panicked at 'signal while parked', tests/std/thread/park_guard_test\\.cpp:[0-9]+:[0-9]+\n"
      ".*fatal runtime error: an irrecoverable error occurred while synchronizing threads\n$";
  EXPECT_DEATH(park_into_a_panicking_signal([] { thread::park(); }), report);
  EXPECT_DEATH(
      park_into_a_panicking_signal([] { thread::park_timeout(quon::Duration::from_secs(60)); }),
      report);
}

}  // namespace
