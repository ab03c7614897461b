// Unbounded recursion on the main thread is reported as a stack overflow.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "rt_fault_signals.hpp"
#include "unbounded_recursion.hpp"

using namespace quon::prelude;

namespace {
i32 run() { return static_cast<i32>(descend(0)); }
}  // namespace

QUON_MAIN(run)
