#include "quon/std/sys/unix/os.hpp"

#include <errno.h>
#include <string.h>

#include "quon/core/panicking.hpp"

// The portable form of `strerror_r`, which fills the buffer and returns a
// status. Compiled as C++ the C library's headers declare only its GNU form,
// which may return a pointer to a static text instead.
extern "C" int __xpg_strerror_r(int code, char* buf, size_t len);

namespace quon::std::sys::unix::os {

i32 get_errno() { return errno; }
void set_errno(i32 code) { errno = code; }

String error_string(i32 code) {
  char buf[128] = {};
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0)
    core::panicking::panic("strerror_r failure", Location{});
  auto bytes = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(buf), ::strlen(buf));
  return String::from_utf8_lossy(bytes).into_owned();
}

}  // namespace quon::std::sys::unix::os
