// A panic two calls deep in the program's own code, compiled with debug
// information and without inlining, so its frames and lines are known.
#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

__attribute__((noinline)) void inner() { quon::core::panicking::panic("boom", {}); }
__attribute__((noinline)) void outer() {
  inner();
  asm volatile("");  // keeps the call from being a tail call
}

i32 run() {
  outer();
  return 0;
}

QUON_MAIN(run)
