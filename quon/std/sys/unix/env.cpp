#include "quon/std/sys/unix/env.hpp"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace quon::std::sys::unix::env {

constinit const locks::RwLock ENV_LOCK;

io::Result<path::PathBuf> getcwd() {
  Vec<u8> buf = Vec<u8>::with_capacity(512);
  for (;;) {
    char* at = reinterpret_cast<char*>(buf.as_ptr());
    if (::getcwd(at, buf.capacity()) != nullptr) {
      buf.set_len(::strlen(at));
      buf.shrink_to_fit();
      return Ok(path::PathBuf::from(ffi::OsString::from_vec(::std::move(buf))));
    }
    if (errno != ERANGE) return Err(io::Error::last_os_error());
    buf.reserve(buf.capacity() + 1);  // amortised growth: at least double
  }
}

}  // namespace quon::std::sys::unix::env
