// An unnamed spawned thread that recurses without bound is reported as
// "<unknown>".
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"
#include "rt_fault_signals.hpp"
#include "unbounded_recursion.hpp"

using namespace quon::prelude;

namespace {
void run() {
  (void)quon::std::thread::spawn([] { return descend(0); }).join();
}
}  // namespace

QUON_MAIN(run)
