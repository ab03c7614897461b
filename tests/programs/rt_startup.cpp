// What start-up leaves for the main function: the thread named "main" with
// the first id, its guard range just below the stack's limit, the fault
// handler on an alternate signal stack, SIGPIPE ignored.
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "quon/std/sys/unix/thread/guard.hpp"
#include "quon/std/thread.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;
namespace sys = quon::std::sys;
namespace stack_overflow = sys::unix::stack_overflow;

namespace {
const char* yes(bool b) { return b ? "yes" : "no"; }

// True only if the installed handler is the library's own and, of the five flags looked at,
// exactly SA_SIGINFO and SA_ONSTACK are set; SA_RESTART on top, for instance, gives false.
bool handled_on_alternate_stack(int signum) {
  struct sigaction action;
  // With a null new action the call only queries, so the disposition under test stays as start-up
  // left it.
  sigaction(signum, nullptr, &action);
  // The C library adds flags of its own (SA_RESTORER).
  int meaningful = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER | SA_RESTART;
  return action.sa_sigaction == &stack_overflow::imp::signal_handler &&
         (action.sa_flags & meaningful) == (SA_SIGINFO | SA_ONSTACK);
}

void run() {
  quon::std::thread::Thread me = quon::std::thread::current();
  Str name = me.name().unwrap();
  // The precision bounds the read, so the name needs no terminating NUL.
  printf("thread %.*s, id %llu\n", int(name.len()), name.as_chars(),
         (unsigned long long)me.id().as_u64());
  // Linux limits a thread name to 16 bytes, the NUL included.
  char os_name[16];
  pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  printf("system thread name %s\n", os_name);

  usize page = usize(sysconf(_SC_PAGESIZE));
  auto guard = quon::std::sys_common::thread_info::stack_guard().unwrap();
  struct rlimit limit;
  getrlimit(RLIMIT_STACK, &limit);
  // The address of a local stands for the current stack position.
  auto here = reinterpret_cast<usize>(&limit);
  printf("page size stored %s\n", yes(sys::unix::thread::guard::PAGE_SIZE.load() == page));
  // With 4096-byte pages the range must span 256 * 4096 bytes, 1 MiB, and end on a page boundary.
  printf("guard is the kernel's gap %s\n",
         yes(guard.end - guard.start == 256 * page && guard.end % page == 0));
  // The stack grows down, so the guard ends below this frame. The order matters: the unsigned
  // difference means something only once guard.end < here holds.
  printf("guard within the stack limit below us %s\n",
         yes(guard.end < here && here - guard.end < limit.rlim_cur));

  stack_t altstack;
  sigaltstack(nullptr, &altstack);
  // Zero ss_flags means the alternate stack is enabled and not the one now running.
  printf("alternate stack installed %s\n",
         yes(stack_overflow::NEED_ALTSTACK.load() && altstack.ss_flags == 0 &&
             altstack.ss_sp == stack_overflow::MAIN_ALTSTACK.load() &&
             altstack.ss_size == stack_overflow::SIGNAL_STACK_SIZE));
  printf("SIGSEGV and SIGBUS handled %s\n",
         yes(handled_on_alternate_stack(SIGSEGV) && handled_on_alternate_stack(SIGBUS)));

  struct sigaction pipe_action;
  sigaction(SIGPIPE, nullptr, &pipe_action);
  printf("SIGPIPE ignored %s, specified %s\n", yes(pipe_action.sa_handler == SIG_IGN),
         yes(sys::unix::UNIX_SIGPIPE_ATTR_SPECIFIED.load()));
}
}  // namespace

QUON_MAIN(run)
