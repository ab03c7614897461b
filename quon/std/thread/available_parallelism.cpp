#include "quon/std/thread/available_parallelism.hpp"

#include <string.h>

#include "quon/std/sys/unix/thread.hpp"

namespace quon::std::thread {

Result<usize, ParallelismError> available_parallelism() {
  return sys::unix::thread::online_processors().map_err([](i32 code) {
    return code == 0 ? ParallelismError::unknown() : ParallelismError::os(code);
  });
}

}  // namespace quon::std::thread

namespace quon::core::fmt {

namespace {
constexpr Str UNKNOWN = "The number of hardware threads is not known for the target platform";

// The error kind of an unknown count, as the I/O error model names it.
struct NotFound {};
}  // namespace

template <>
struct Debug<NotFound> {
  static Result fmt(const NotFound&, Formatter& f) { return f.write_str("NotFound"); }
};

Result Display<::quon::std::thread::ParallelismError>::fmt(
    const ::quon::std::thread::ParallelismError& e, Formatter& f) {
  Option<i32> code = e.raw_os_error();
  if (code.is_none()) return f.pad(UNKNOWN);
  char buf[128];
  const char* message = strerror_r(code.unwrap_unchecked(), buf, sizeof buf);
  Str text = Str::from_utf8_unchecked(message, __builtin_strlen(message));
  return f.write_fmt(format_args("{} (os error {})"_f, text, code.unwrap_unchecked()));
}

Result Debug<::quon::std::thread::ParallelismError>::fmt(
    const ::quon::std::thread::ParallelismError& e, Formatter& f) {
  Option<i32> code = e.raw_os_error();
  if (code.is_none())
    return f.debug_struct_field2_finish("Error", "kind", NotFound{}, "message", UNKNOWN);
  return f.debug_struct_field1_finish("Os", "code", code.unwrap_unchecked());
}

}  // namespace quon::core::fmt
