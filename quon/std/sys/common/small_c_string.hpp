// Bytes handed to a C call as a NUL-terminated string, without touching the
// heap when they are short.
//
//     #include <fcntl.h>
//     #include "quon/std/sys/unix/cvt.hpp"
//     ffi::OsStr path = ffi::OsStr("/etc/hostname");
//     io::Result<i32> fd = run_path_with_cstr(path, [&](CStr p) {
//       return sys::unix::cvt_r([&] { return ::open(p.as_ptr(), O_RDONLY | O_CLOEXEC); });
//     });
//
// Inputs under `MAX_STACK_ALLOCATION` bytes are copied to the stack; longer
// ones to the heap. An interior NUL fails with the `InvalidInput`
// constant "file name contained an unexpected NUL byte" and `f` is not called.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/alloc/vec.hpp"
#include "quon/core/ffi/c_str.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/io/error.hpp"

namespace quon::std::sys::common::small_c_string {

using core::ffi::CStr;

inline constexpr usize MAX_STACK_ALLOCATION = 384;

template <class F>
using CallResult = ::std::invoke_result_t<F&, CStr>;

inline io::Error nul_error() {
  return io::Error::from_static_message(io::error::constants::NUL_IN_FILE_NAME);
}

// The heap form, kept out of the callers' fast path.
template <class F>
[[gnu::noinline]] CallResult<F> run_with_cstr_allocating(Slice<const u8> bytes, F& f) {
  if (__builtin_memchr(bytes.as_ptr(), 0, bytes.len()) != nullptr) return Err(nul_error());
  Vec<u8> c = Vec<u8>::with_capacity(bytes.len() + 1);
  c.extend_from_slice(bytes);
  c.push(0);
  return f(CStr::from_bytes_with_nul_unchecked(c.as_slice()));
}

// `f` of `bytes` as a C string.
template <class F>
CallResult<F> run_with_cstr(Slice<const u8> bytes, F&& f) {
  const usize n = bytes.len();
  if (n >= MAX_STACK_ALLOCATION) return run_with_cstr_allocating(bytes, f);
  u8 buf[MAX_STACK_ALLOCATION];  // left uninitialised: only [0, n] is read
  if (n != 0) {
    if (__builtin_memchr(bytes.as_ptr(), 0, n) != nullptr) return Err(nul_error());
    __builtin_memcpy(buf, bytes.as_ptr(), n);
  }
  buf[n] = 0;
  return f(CStr::from_bytes_with_nul_unchecked(Slice<const u8>::from_raw_parts(buf, n + 1)));
}

// `run_with_cstr` of a path's bytes.
template <class F>
CallResult<F> run_path_with_cstr(ffi::OsStr path, F&& f) {
  return run_with_cstr(path.as_bytes(), ::std::forward<F>(f));
}

}  // namespace quon::std::sys::common::small_c_string
