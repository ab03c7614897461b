// The address of a local-domain socket: a file-system path, or unnamed.
//
//     SocketAddr a = SocketAddr::from_pathname("/tmp/app.sock").unwrap();
//     Option<path::Path> p = a.as_pathname();   // Some("/tmp/app.sock")
//     String s = format("{:?}"_f, a);           // "\"/tmp/app.sock\" (pathname)"
//
// A path is at most 107 bytes (the record holds 108 with the terminator).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/os/fd.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::os::unix::net {

// Where the path starts in `sockaddr_un`.
inline constexpr usize SUN_PATH_OFFSET = offsetof(sockaddr_un, sun_path);

class SocketAddr {
 public:
  // Fails with "paths must not contain interior null bytes" (checked first)
  // or "path must be shorter than SUN_LEN". The empty path is unnamed.
  QUON_EXPORT static io::Result<SocketAddr> from_pathname(path::Path path);
  // A record the kernel filled in: a length of 0 is unnamed, one past the
  // record is cut to it, and a family other than `AF_UNIX` fails with "file
  // descriptor did not correspond to a Unix socket".
  QUON_EXPORT static io::Result<SocketAddr> from_parts(const sockaddr_un& addr, socklen_t len);
  // `getsockname` and `getpeername` of a local-domain socket.
  QUON_EXPORT static io::Result<SocketAddr> local_of(fd::BorrowedFd fd);
  QUON_EXPORT static io::Result<SocketAddr> peer_of(fd::BorrowedFd fd);

  bool is_unnamed() const { return len_ <= SUN_PATH_OFFSET || addr_.sun_path[0] == 0; }
  // The path, without its terminator; none for an unnamed address.
  QUON_EXPORT Option<path::Path> as_pathname() const;

  const sockaddr* as_ptr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t len() const { return len_; }

 private:
  SocketAddr(const sockaddr_un& addr, socklen_t len) : addr_(addr), len_(len) {}
  sockaddr_un addr_;
  socklen_t len_;
};

// `bind` to `addr`. The unnamed address is refused ("cannot bind a socket
// to the empty path"): the kernel would give the socket an abstract name.
QUON_EXPORT io::Result<void> bind_to(fd::BorrowedFd fd, const SocketAddr& addr);

QUON_EXPORT core::fmt::Result fmt_unix_addr(const SocketAddr& a, core::fmt::Formatter& f);

}  // namespace quon::std::os::unix::net

namespace quon::core::fmt {
// "(unnamed)", or the quoted path and " (pathname)".
template <>
struct Debug<::quon::std::os::unix::net::SocketAddr> {
  static Result fmt(const ::quon::std::os::unix::net::SocketAddr& a, Formatter& f) {
    return ::quon::std::os::unix::net::fmt_unix_addr(a, f);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
