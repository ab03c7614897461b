/*
 * Draws random bytes from the operating system and shapes 16 of them into a pair of hash keys.
 * Requests pass through `fill_bytes` to `fill_bytes_using`, which picks `getentropy` or the device
 * file by whether the function was found.
 */
#include "quon/std/sys/unix/rand.hpp"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fd.hpp"
#include "quon/std/sys/unix/weak.hpp"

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

namespace {
// Looked up by name at run time, so the program does not need a C library that has the function.
constinit weak::DlsymWeak<int(void*, size_t)> GETENTROPY("getentropy");

void fill_from_urandom(Slice<u8> buffer) {
  io::Result<i32> opened = common::small_c_string::run_path_with_cstr(
      ffi::OsStr(Str("/dev/urandom")), [](core::ffi::CStr path) {
        // The mode has no effect, since nothing is created without O_CREAT.
        return cvt_r([&] { return ::open(path.as_ptr(), O_RDONLY | O_CLOEXEC, 0666); });
      });
  fd::FileDesc file =
      fd::FileDesc::from_raw_fd(::std::move(opened).expect("failed to open /dev/urandom"));
  ::std::move(file.read_exact(buffer)).expect("failed to read /dev/urandom");
}
}  // namespace

void fill_bytes_using(Option<Getentropy> getentropy, Slice<u8> buffer) {
  if (getentropy.is_none()) return fill_from_urandom(buffer);
  Getentropy call = getentropy.unwrap_unchecked();
  u8* p = buffer.as_ptr();
  usize left = buffer.len();
  // A 600-byte buffer takes calls of 256, 256 and 88 bytes; an empty one takes none.
  while (left != 0) {
    // The most one call accepts.
    usize chunk = left < 256 ? left : 256;
    if (call(p, chunk) == -1)
      core::panicking::panic_fmt(format_args("unexpected getentropy error: {}"_f, i32{errno}), {});
    p += chunk;
    left -= chunk;
  }
}

void fill_bytes(Slice<u8> buffer) { fill_bytes_using(GETENTROPY.get(), buffer); }

}  // namespace imp
}  // namespace quon::std::sys::unix::rand
