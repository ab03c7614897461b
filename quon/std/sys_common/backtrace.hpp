// Backtraces of panics: the marker frames that bound a short backtrace, and
// printing the backtrace of the calling thread.
//
//     i32 thread_main();
//     i32 code = __quon_begin_short_backtrace([&] { return thread_main(); });
//
// A short backtrace shows only the frames between the two markers: the
// program's own, without the panic machinery above them or the thread and
// program start-up below them.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::std::sys_common::backtrace {

enum class PrintFmt : u8 { Short, Full };

// In the short style, frames after this many are not printed.
inline constexpr usize MAX_NB_FRAMES = 100;

// Writes the calling thread's backtrace to `out`; write errors are returned.
// A thread that is already walking or resolving a stack (a panic inside
// that work) gets the header alone, since the walk would wait on itself.
QUON_EXPORT core::fmt::Result print(core::fmt::Write& out, PrintFmt format);

// Runs `f(data)` holding the lock that serialises every stack walk and
// symbol lookup of the process (the unwinder and the symbol cache are not
// safe to share); false, without running it, when this thread is already
// walking or resolving (a panic there would wait on itself).
QUON_EXPORT bool with_lock(void (*f)(void* data), void* data);
// Runs `f(data)` holding the same lock, for a whole panic report: walks
// inside it do not lock again, and reports of two threads never interleave.
QUON_EXPORT void with_report_lock(void (*f)(void* data), void* data);

template <class F>
bool with_lock(F&& f) {
  return with_lock([](void* data) { (*static_cast<F*>(data))(); }, static_cast<void*>(&f));
}
template <class F>
void with_report_lock(F&& f) {
  with_report_lock([](void* data) { (*static_cast<F*>(data))(); }, static_cast<void*>(&f));
}

namespace detail {
// Keeps the marker's own frame on the stack: the call before it is no tail call.
QUON_INLINE void keep_frame() { asm volatile("" ::: "memory"); }

template <class F>
QUON_INLINE decltype(auto) marked_call(F&& f) {
  if constexpr (::std::is_void_v<::std::invoke_result_t<F&&>>) {
    ::std::forward<F>(f)();
    keep_frame();
  } else {
    decltype(auto) result = ::std::forward<F>(f)();
    keep_frame();
    return result;
  }
}
}  // namespace detail

// Runs `f`; this frame and the start-up frames that called it are left out
// of short backtraces.
template <class F>
QUON_NOINLINE decltype(auto) __quon_begin_short_backtrace(F&& f) {
  return detail::marked_call(::std::forward<F>(f));
}

// Runs `f`; this frame and the panic machinery it calls are left out of
// short backtraces.
template <class F>
QUON_NOINLINE decltype(auto) __quon_end_short_backtrace(F&& f) {
  return detail::marked_call(::std::forward<F>(f));
}

}  // namespace quon::std::sys_common::backtrace
