// A fault outside every guard range is no stack overflow: the process dies by
// the signal itself, silently.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

namespace {
i32 run() {
  volatile i32* volatile nothing = nullptr;
  return *nothing;
}
}  // namespace

QUON_MAIN(run)
