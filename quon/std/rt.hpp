// Program start-up and shutdown: the entry through which a program runs its
// main function on the library, and the runtime cleanup at its end.
//
//     int run();
//     int main(int argc, char** argv) {
//       return quon::std::rt::lang_start([] { return run(); }, argc, argv);
//     }
//
// `quon/std/rt/main.hpp` writes that `main` for you: `QUON_MAIN(run)`.
//
// Start-up reopens closed standard descriptors on "/dev/null", sets SIGPIPE
// (ignored unless the program asks otherwise), installs stack-overflow
// detection, and names the thread "main". The main function then runs behind
// a catch boundary: the exit status is what it returns, or 101 when it
// panicked. The cleanup flushes standard output either way.
#pragma once

#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std/sys/unix/init.hpp"
#include "quon/std/sys_common/backtrace.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::rt {

namespace sigpipe = sys::unix::sigpipe;

// The program's main function as the entry hands it over, borrowed: `call(data)`
// runs it and returns the exit code.
struct Main {
  const void* data;
  i32 (*call)(const void* data);
};

// Prepares the process, runs `main`, runs the cleanup, and returns the exit
// status: `main`'s result, or 101 when it panicked (after the panic's report).
// `sigpipe` is one of the `sigpipe` modes. Aborts with a fatal runtime error
// when start-up or the cleanup panics ("initialization or cleanup bug").
QUON_EXPORT isize lang_start_internal(const Main& main, isize argc, const char* const* argv,
                                      u8 sigpipe);

// Flushes standard output and leaves it unbuffered, and frees the main
// thread's alternate signal stack. Runs once: later calls, from any thread,
// return at once (or wait for the first call to finish).
QUON_EXPORT void cleanup();

// `lang_start_internal` for any callable returning an integer exit code or
// nothing (exit code 0). Returns the status for the C `main` to return.
template <class F>
int lang_start(F&& main, int argc, char** argv, u8 sigpipe = sigpipe::DEFAULT) {
  using R = ::std::invoke_result_t<F&>;
  static_assert(::std::is_void_v<R> || ::std::is_integral_v<R>,
                "a program's main function returns an exit code or nothing");
  struct Ref {
    F& f;
  } ref{main};
  auto call = [](const void* data) -> i32 {
    F& f = static_cast<const Ref*>(data)->f;
    // Frames below this marker are start-up, cut from short backtraces.
    return sys_common::backtrace::__quon_begin_short_backtrace([&]() -> i32 {
      if constexpr (::std::is_void_v<R>) {
        f();
        return 0;
      } else {
        return static_cast<i32>(f());
      }
    });
  };
  return static_cast<int>(lang_start_internal(Main{&ref, call}, argc, argv, sigpipe));
}

}  // namespace quon::std::rt

#pragma pop_macro("unix")
