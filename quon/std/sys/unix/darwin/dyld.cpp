/*
 * Chooses a source for the path, then measures it against the caller's buffer, so nothing is
 * written to `buf` unless path and NUL both fit.
 */
#include "quon/std/sys/unix/darwin/dyld.hpp"

#include <errno.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "quon/alloc/vec.hpp"

namespace quon::std::sys::unix::darwin {

namespace {

// `readlink` of `/proc/self/exe`, grown until the name fits; false with
// `errno` set when it fails.
bool read_proc_self_exe(Vec<u8>& out) {
  for (usize cap = 256;; cap *= 2) {
    out.clear();
    out.reserve_exact(cap);
    ssize_t n = ::readlink("/proc/self/exe", reinterpret_cast<char*>(out.as_ptr()), cap);
    if (n < 0) return false;
    // `readlink` truncates silently, so a result that fills the buffer may be cut short: 256 bytes
    // of 256 retries with 512, 255 is accepted.
    if (static_cast<usize>(n) < cap) {
      out.set_len(static_cast<usize>(n));
      return true;
    }
  }
}

}  // namespace

int _NSGetExecutablePath(char* buf, u32* bufsize) {
  // Lives at function scope because `path` may point into it until the copy.
  Vec<u8> linked;
  const char* path = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  usize len = 0;
  if (path != nullptr) {
    len = ::strlen(path);
  } else if (read_proc_self_exe(linked)) {
    path = reinterpret_cast<const char*>(linked.as_ptr());
    len = linked.len();
  } else {
    *bufsize = 0;
    return -1;
  }
  if (len + 1 > *bufsize) {
    *bufsize = static_cast<u32>(len + 1);
    return -1;
  }
  ::memcpy(buf, path, len);
  buf[len] = 0;
  return 0;
}

}  // namespace quon::std::sys::unix::darwin
