// A program's entry: `QUON_MAIN(run)` defines the C `main`, which starts the
// runtime and runs `run` on it, as every compiled Quon program starts.
//
//     #include "quon/prelude.hpp"
//     #include "quon/std/rt/main.hpp"
//     using namespace quon::prelude;
//
//     static i32 run() {     // or `void run()`: exit code 0
//       println("hello"_f);
//       return 0;
//     }
//     QUON_MAIN(run)
//
// `run` may also take the C arguments: `i32 run(int argc, char** argv)`.
// The exit status is what `run` returns, or 101 when it panicked; standard
// output is flushed at the end either way. A program that needs another
// SIGPIPE mode writes its own `main` around `quon::std::rt::lang_start`
// (see `quon/std/rt.hpp`).
#pragma once

#include <type_traits>

#include "quon/std/rt.hpp"

namespace quon::std::rt {
// What `QUON_MAIN` expands to: `main` called with the arguments when it takes them.
template <class F>
int start_main(F&& main, int argc, char** argv) {
  if constexpr (::std::is_invocable_v<F&, int, char**>)
    return lang_start([&] { return main(argc, argv); }, argc, argv);
  else
    return lang_start(main, argc, argv);
}
}  // namespace quon::std::rt

#define QUON_MAIN(function) \
  int main(int argc, char** argv) { return ::quon::std::rt::start_main((function), argc, argv); }
