#include "quon/std/sys/unix/init.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/sys/unix/abort.hpp"
#include "quon/std/sys/unix/darwin/pthread.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "quon/std/sys_common/rtabort.hpp"

namespace quon::std::sys::unix {

constinit ::std::atomic<bool> UNIX_SIGPIPE_ATTR_SPECIFIED{false};

namespace {

// A program started with descriptor 0, 1 or 2 closed would otherwise have
// its first opened file taken for a standard stream.
void sanitize_standard_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lower descriptors are open by now, so this takes the closed number.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDWR, 0) == -1)
      abort_internal();
  }
}

void reset_sigpipe(u8 mode) {
  if (mode > sigpipe::DFL)
    core::panicking::panic("internal error: entered unreachable code", Location());
  if (mode != sigpipe::INHERIT) {
    void (*handler)(int) = mode == sigpipe::DFL ? SIG_DFL : SIG_IGN;
    if (::signal(SIGPIPE, handler) == SIG_ERR)
      sys_common::rtabort(
          core::panicking::assertion::message<"signal(SIGPIPE, handler) != SIG_ERR">());
  }
  if (mode != sigpipe::DEFAULT)
    UNIX_SIGPIPE_ATTR_SPECIFIED.store(true, ::std::memory_order_relaxed);
}

}  // namespace

void init(isize, const char* const*, u8 sigpipe) {
  sanitize_standard_fds();
  reset_sigpipe(sigpipe);
  stack_overflow::imp::init();
  char name[64] = {};
  ::memcpy(name, "main", 4);
  (void)darwin::pthread_setname_np(name);
}

}  // namespace quon::std::sys::unix
