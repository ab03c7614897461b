// An unnamed spawned thread that recurses without bound is reported as
// "<unknown>".
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;

// Recursing without end is the point of this program.
#pragma GCC diagnostic ignored "-Winfinite-recursion"

namespace {
u64 descend(u64 depth) {
  volatile u8 frame[256];
  frame[depth % sizeof frame] = static_cast<u8>(depth);
  return descend(depth + 1) + frame[0];
}

void run() {
  (void)quon::std::thread::spawn([] { return descend(0); }).join();
}
}  // namespace

QUON_MAIN(run)
