// The operating-system half of program start-up.
//
//     #include "quon/std/rt.hpp"
//     void start(int argc, char** argv) {
//       sys::unix::init(argc, argv, rt::sigpipe::DEFAULT);   // once, on the main thread
//     }
//
// Reopens closed standard descriptors on "/dev/null", sets SIGPIPE's
// disposition, installs stack-overflow detection and names the thread "main".
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix {

// What start-up does with SIGPIPE (the mode byte of `init`).
namespace sigpipe {
inline constexpr u8 DEFAULT = 0;  // ignored: writes to a closed pipe fail with EPIPE
inline constexpr u8 INHERIT = 1;  // left as the parent set it
inline constexpr u8 IGN = 2;      // ignored, chosen explicitly (`SIG_IGN` is a C macro)
inline constexpr u8 DFL = 3;      // the default action: a closed pipe kills (`SIG_DFL`)
}  // namespace sigpipe

// Set when the program chose its SIGPIPE disposition itself (any mode but
// `sigpipe::DEFAULT`); a spawned child then keeps SIGPIPE as it is.
extern QUON_EXPORT ::std::atomic<bool> UNIX_SIGPIPE_ATTR_SPECIFIED;

// `argc` and `argv` are not kept: arguments are read when asked for.
// Aborts: a closed standard descriptor cannot be reopened (no message);
// `signal` fails (a fatal runtime error). Panics: `sigpipe` is not one of
// the `rt::sigpipe` modes ("internal error: entered unreachable code"); as
// `stack_overflow::imp::init`.
QUON_EXPORT void init(isize argc, const char* const* argv, u8 sigpipe);

}  // namespace quon::std::sys::unix

#pragma pop_macro("unix")
