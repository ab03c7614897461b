/*
 * Converts between paths and the `sockaddr_un` records that local-domain sockets use. Addresses
 * come from a caller's path through `from_pathname`, or from a filled-in record through
 * `from_parts`. The length kept beside the record tells how much of `sun_path` counts, and
 * `bind_to` and `as_pathname` rely on it.
 */
#include "quon/std/os/unix/net/addr.hpp"

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::os::unix::net {

namespace constants = io::error::constants;

io::Result<SocketAddr> SocketAddr::from_pathname(path::Path path) {
  const Slice<const u8> bytes = path.as_bytes();
  // The kernel reads the path up to the first NUL, so one inside would silently name a different
  // file.
  if (__builtin_memchr(bytes.as_ptr(), 0, bytes.len()) != nullptr) {
    return Err(io::Error::from_static_message(constants::NUL_IN_SOCKET_PATH));
  }
  sockaddr_un addr{};
  // `>=` keeps a byte for the terminator: in Linux's 108-byte field, 107 bytes fit and 108 are
  // refused.
  if (bytes.len() >= sizeof addr.sun_path)
    return Err(io::Error::from_static_message(constants::SOCKET_PATH_TOO_LONG));
  addr.sun_family = AF_UNIX;
  __builtin_memcpy(addr.sun_path, bytes.as_ptr(), bytes.len());
  // The length counts the terminator, already zero from `addr{}`. With the path 2 bytes in, as on
  // Linux, "/tmp/s" gives 2 + 6 + 1 = 9.
  const usize len = bytes.len() == 0 ? SUN_PATH_OFFSET : SUN_PATH_OFFSET + bytes.len() + 1;
  return Ok(SocketAddr(addr, socklen_t(len)));
}

io::Result<SocketAddr> SocketAddr::from_parts(const sockaddr_un& addr, socklen_t len) {
  if (len == 0) return Ok(SocketAddr(addr, socklen_t(SUN_PATH_OFFSET)));  // an unbound sender
  if (addr.sun_family != AF_UNIX)
    return Err(io::Error::from_static_message(constants::NOT_A_UNIX_SOCKET));
  // A name bound without a terminator reports one byte past the record.
  if (len > sizeof addr) len = sizeof addr;
  return Ok(SocketAddr(addr, len));
}

namespace {
template <class F>
io::Result<SocketAddr> name_of(fd::BorrowedFd fd, F&& call) {
  sockaddr_un addr{};
  socklen_t len = sizeof addr;
  QUON_TRY(sys::unix::cvt(call(fd.as_raw_fd(), reinterpret_cast<sockaddr*>(&addr), &len)));
  return SocketAddr::from_parts(addr, len);
}
}  // namespace

io::Result<SocketAddr> SocketAddr::local_of(fd::BorrowedFd fd) {
  return name_of(fd, ::getsockname);
}
io::Result<SocketAddr> SocketAddr::peer_of(fd::BorrowedFd fd) { return name_of(fd, ::getpeername); }

Option<path::Path> SocketAddr::as_pathname() const {
  if (is_unnamed()) return None;
  const usize room = len_ - SUN_PATH_OFFSET;
  const void* nul = __builtin_memchr(addr_.sun_path, 0, room);
  // The length may or may not include a terminator, so the path ends at the first NUL or else
  // fills `room`. A length of 9 leaves 7 bytes, and the NUL at index 6 yields "/tmp/s".
  const usize n = nul != nullptr ? usize(static_cast<const char*>(nul) - addr_.sun_path) : room;
  const u8* bytes = reinterpret_cast<const u8*>(addr_.sun_path);
  return Some(path::Path(ffi::OsStr::from_bytes(Slice<const u8>::from_raw_parts(bytes, n))));
}

io::Result<void> bind_to(fd::BorrowedFd fd, const SocketAddr& addr) {
  // Refused up front, because Linux would otherwise pick an abstract name itself.
  if (addr.is_unnamed()) return Err(io::Error::from_static_message(constants::EMPTY_SOCKET_PATH));
  QUON_TRY(sys::unix::cvt(::bind(fd.as_raw_fd(), addr.as_ptr(), addr.len())));
  return Ok();
}

core::fmt::Result fmt_unix_addr(const SocketAddr& a, core::fmt::Formatter& f) {
  Option<path::Path> path = a.as_pathname();
  if (path.is_none()) return f.write_str("(unnamed)");
  return f.write_fmt(format_args("{:?} (pathname)"_f, path.unwrap_unchecked()));
}

}  // namespace quon::std::os::unix::net
