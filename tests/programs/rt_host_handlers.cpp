// A program that handles SIGSEGV and SIGBUS itself keeps its handlers, and
// no thread gets an alternate signal stack.
#include <signal.h>
#include <stdio.h>

#include "quon/prelude.hpp"
#include "quon/std/rt.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;
namespace stack_overflow = quon::std::sys::unix::stack_overflow;

namespace {
// Does nothing when called; only its address matters, which is_host_handler compares with the
// installed one.
void host_handler(int) {}

bool is_host_handler(int signum) {
  struct sigaction action;
  // With a null new action, sigaction only reads the current disposition, so the check leaves the
  // handler as it found it.
  sigaction(signum, nullptr, &action);
  return action.sa_handler == &host_handler;
}

void run() {
  stack_t altstack;
  // Likewise only a query: SS_DISABLE in the returned flags means this thread has no alternate
  // stack.
  sigaltstack(nullptr, &altstack);
  printf("handlers kept: %d %d\n", is_host_handler(SIGSEGV), is_host_handler(SIGBUS));
  printf("need altstack: %d, main altstack: %p, disabled: %d\n",
         stack_overflow::NEED_ALTSTACK.load(), stack_overflow::MAIN_ALTSTACK.load(),
         (altstack.ss_flags & SS_DISABLE) != 0);
  printf("a thread's handler: %p\n", stack_overflow::imp::make_handler().data());
}
}  // namespace

int main(int argc, char** argv) {
  // Both must be set before lang_start, so that start-up meets handlers already in place.
  signal(SIGSEGV, host_handler);
  signal(SIGBUS, host_handler);
  return quon::std::rt::lang_start(run, argc, argv);
}
