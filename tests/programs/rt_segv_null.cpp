// A fault outside every guard range is no stack overflow: the process dies by
// the signal itself, silently.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;

namespace {
// The undefined-behaviour sanitizer would report the load instead.
__attribute__((no_sanitize("null"))) i32 run() {
  volatile i32* volatile nothing = nullptr;
  return *nothing;
}
}  // namespace

QUON_MAIN(run)
