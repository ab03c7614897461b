// A thread started as the library starts its threads (an alternate signal
// stack, its guard range and an unnamed handle in its record) that recurses
// without bound is reported as "<unknown>".
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "quon/std/sys/unix/thread/guard.hpp"
#include "quon/std/sys_common/thread_info.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;

// Recursing without end is the point of this program.
#pragma GCC diagnostic ignored "-Winfinite-recursion"
namespace sys = quon::std::sys;

namespace {
u64 descend(u64 depth) {
  volatile u8 frame[256];
  frame[depth % sizeof frame] = static_cast<u8>(depth);
  return descend(depth + 1) + frame[0];
}

void run() {
  std::thread([] {
    sys::unix::stack_overflow::Handler handler = sys::unix::stack_overflow::imp::make_handler();
    quon::std::sys_common::thread_info::set(sys::unix::thread::guard::current(),
                                            quon::std::thread::Thread::make(None));
    (void)descend(0);
  }).join();
}
}  // namespace

QUON_MAIN(run)
