#include "quon/std/sys/unix/futex.hpp"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quon::std::sys::unix {

namespace {

u32* address(const ::std::atomic<u32>& word) {
  return reinterpret_cast<u32*>(const_cast<::std::atomic<u32>*>(&word));
}

}  // namespace

bool futex_wait(const ::std::atomic<u32>& word, u32 expected, const timespec* deadline) {
  int saved = errno;  // a lock's wait leaves the caller's errno alone
  // The bitset form takes an absolute deadline, here on the wall clock.
  long r = syscall(SYS_futex, address(word),
                   FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME, expected,
                   deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  bool timed_out = r == -1 && errno == ETIMEDOUT;
  errno = saved;
  return !timed_out;
}

void futex_wake(const ::std::atomic<u32>& word) {
  (void)syscall(SYS_futex, address(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1);
}

void futex_wake_all(const ::std::atomic<u32>& word) {
  (void)syscall(SYS_futex, address(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX);
}

}  // namespace quon::std::sys::unix
