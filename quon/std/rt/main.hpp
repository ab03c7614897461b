// A program's entry: `QUON_MAIN(run)` defines the C `main`, which starts the
// runtime and runs `run` on it, as every compiled Quon program starts.
//
//     #include "quon/prelude.hpp"
//     #include "quon/std/rt/main.hpp"
//
//     static i32 run() {     // or `void run()`: exit code 0
//       ...
//       return 0;
//     }
//     QUON_MAIN(run)
//
// The exit status is what `run` returns, or 101 when it panicked; standard
// output is flushed at the end either way. A program that needs `argc` and
// `argv`, or another SIGPIPE mode, writes its own `main` around
// `quon::std::rt::lang_start` (see `quon/std/rt.hpp`).
#pragma once

#include "quon/std/rt.hpp"

#define QUON_MAIN(function)                                      \
  int main(int argc, char** argv) {                              \
    return ::quon::std::rt::lang_start((function), argc, argv);  \
  }
