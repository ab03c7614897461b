#include "quon/std/sys/unix/rand.hpp"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"

namespace quon::std::sys::unix::rand {

::std::pair<u64, u64> hashmap_random_keys() {
  u8 bytes[16];
  imp::fill_bytes(bytes);
  u64 k0, k1;
  ::std::memcpy(&k0, bytes, 8);
  ::std::memcpy(&k1, bytes + 8, 8);
  return {k0, k1};
}

namespace imp {

void fill_bytes(Slice<u8> buffer) {
  u8* p = buffer.as_ptr();
  usize left = buffer.len();
  while (left != 0) {
    // The most one call accepts.
    usize chunk = left < 256 ? left : 256;
    if (::getentropy(p, chunk) == -1)
      core::panicking::panic_fmt(format_args("unexpected getentropy error: {}"_f, i32{errno}), {});
    p += chunk;
    left -= chunk;
  }
}

}  // namespace imp
}  // namespace quon::std::sys::unix::rand
