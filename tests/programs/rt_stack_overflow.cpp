// Unbounded recursion on the main thread is reported as a stack overflow.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;

// Recursing without end is the point of this program.
#pragma GCC diagnostic ignored "-Winfinite-recursion"

namespace {
// Each frame's array keeps the recursion from turning into a loop.
u64 descend(u64 depth) {
  volatile u8 frame[256];
  frame[depth % sizeof frame] = static_cast<u8>(depth);
  return descend(depth + 1) + frame[0];
}

i32 run() { return static_cast<i32>(descend(0)); }
}  // namespace

QUON_MAIN(run)
