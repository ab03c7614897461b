// C calls' failure convention turned into `io::Result`: -1 means "see errno".
//
//     #include <unistd.h>
//     i32 fd = QUON_TRY(sys::unix::cvt(::dup(0)));
//     QUON_TRY(sys::unix::cvt_r([&] { return ::ftruncate(fd, 4096); }));
#pragma once

#include <errno.h>

#include <concepts>
#include <utility>

#include "quon/std/io/error.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix {

// `r`, or the `errno` error when `r` is -1.
template <::std::signed_integral T>
io::Result<T> cvt(T r) {
  if (QUON_UNLIKELY(r == T(-1))) return Err(io::Error::last_os_error());
  return Ok(r);
}

// `cvt(f())`, calling `f` again for as long as it fails with `EINTR`.
template <class F>
auto cvt_r(F&& f) -> decltype(cvt(f())) {
  for (;;) {
    auto r = f();
    if (r != decltype(r)(-1)) return Ok(r);
    if (errno != EINTR) return Err(io::Error::last_os_error());
  }
}

}  // namespace quon::std::sys::unix

#pragma pop_macro("unix")
