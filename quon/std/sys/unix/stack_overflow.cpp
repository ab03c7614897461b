/*
 * Catches memory faults on a separate stack and reports those that fall in the thread's guard
 * range as stack overflows. `init` installs the handler and sets the flag that `make_handler`
 * reads, so it must run before threads ask for their stacks. A `Handler` then holds the stack
 * until `drop_stack` unmaps it.
 */
#include "quon/std/sys/unix/stack_overflow.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/sys/unix/stdio.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/sys_common/thread_info.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::sys::unix::stack_overflow {

constinit ::std::atomic<bool> NEED_ALTSTACK{false};
constinit ::std::atomic<void*> MAIN_ALTSTACK{nullptr};

namespace {

usize page_size() { return static_cast<usize>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

// The alternate stack is disabled before the unmapping, so the kernel is not left pointing at
// memory that is gone. This acts on the calling thread, so a handler must be destroyed on the
// thread that made it.
void Handler::drop_stack(void* data) {
  stack_t disable{};
  disable.ss_sp = nullptr;
  disable.ss_flags = SS_DISABLE;
  disable.ss_size = SIGNAL_STACK_SIZE;
  (void)::sigaltstack(&disable, nullptr);
  // The mapping starts one page below `data`: with 4096-byte pages, 0x21000 bytes are unmapped
  // from `data` - 0x1000.
  usize page = page_size();
  (void)::munmap(static_cast<char*>(data) - page, page + SIGNAL_STACK_SIZE);
}

namespace imp {

namespace {

// Maps a guard page and the stack above it; returns the stack's base.
void* get_stack() {
  usize page = page_size();
  void* start = ::mmap(nullptr, page + SIGNAL_STACK_SIZE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED)
    core::panicking::panic_fmt(
        format_args("failed to allocate an alternative stack: {}"_f, io::Error::last_os_error()),
        Location());
  // Stacks grow downwards, so the guard is the lowest page: a handler that overruns its stack
  // faults there instead of overwriting other memory.
  if (::mprotect(start, page, PROT_NONE) != 0)
    core::panicking::panic_fmt(format_args("failed to set up alternative stack guard page: {}"_f,
                                           io::Error::last_os_error()),
                               Location());
  void* base = static_cast<char*>(start) + page;
  stack_t stack{};
  stack.ss_sp = base;
  stack.ss_flags = 0;
  stack.ss_size = SIGNAL_STACK_SIZE;
  (void)::sigaltstack(&stack, nullptr);
  return base;
}

}  // namespace

void init() {
  for (int signum : {SIGSEGV, SIGBUS}) {
    struct sigaction action;
    (void)::sigaction(signum, nullptr, &action);
    // A handler the program installed stays, and so does an ignored signal.
    if (action.sa_handler != SIG_DFL) continue;
    action.sa_sigaction = &signal_handler;
    // After an overflow the normal stack has no room for the handler's frame, hence SA_ONSTACK.
    // SA_SIGINFO supplies the fault address.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    (void)::sigaction(signum, &action, nullptr);
    NEED_ALTSTACK.store(true, ::std::memory_order_relaxed);
  }
  // `into_raw` gives up ownership, so the temporary handler does not unmap the main thread's
  // stack.
  MAIN_ALTSTACK.store(make_handler().into_raw(), ::std::memory_order_relaxed);
}

Handler make_handler() {
  if (!NEED_ALTSTACK.load(::std::memory_order_relaxed)) return Handler();
  stack_t current;
  (void)::sigaltstack(nullptr, &current);
  // A cleared SS_DISABLE means the thread already has an alternate stack, which is left in place
  // and not owned here.
  if ((current.ss_flags & SS_DISABLE) == 0) return Handler();
  return Handler(get_stack());
}

void signal_handler(int signum, siginfo_t* info, void*) {
  auto address = reinterpret_cast<usize>(info->si_addr);
  Option<sys_common::thread_info::StackGuard> guard = sys_common::thread_info::stack_guard();
  // The range is half open: `start` counts as an overflow, `end` does not. A thread without a
  // guard record always takes the default path below.
  if (guard.is_some() && guard.unwrap_unchecked().start <= address &&
      address < guard.unwrap_unchecked().end) {
    Str name = std::thread::with_current(
        [](const std::thread::Thread& me) { return me.name().unwrap_or("<unknown>"); });
    auto out = stdio::panic_output();
    (void)core::fmt::write(out, "\nthread '{}' has overflowed its stack\n"_f, name);
    sys_common::rtabort("stack overflow");
  }
  // Not an overflow: with the default action back, the faulting instruction
  // runs again and the signal ends the process as if never caught.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  (void)::sigaction(signum, &action, nullptr);
}

}  // namespace imp

}  // namespace quon::std::sys::unix::stack_overflow
