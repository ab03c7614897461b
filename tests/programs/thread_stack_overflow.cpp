// A spawned thread that recurses without bound is reported by its name.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"
#include "rt_fault_signals.hpp"
#include "unbounded_recursion.hpp"

using namespace quon::prelude;

namespace {
void run() {
  auto deep =
      quon::std::thread::Builder::make().name(String::from("deep")).stack_size(1 << 16).spawn([] {
        return descend(0);
      });
  (void)std::move(deep).unwrap().join();
}
}  // namespace

QUON_MAIN(run)
