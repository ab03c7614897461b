// `UnixStream`: a connected local-domain stream socket, an `io::Read` and
// `io::Write`; `UCred`, the peer's credentials.
//
//     UnixStream s = UnixStream::connect("/tmp/app.sock").unwrap();
//     io::Result<void> sent = s.write_all(Str("hi").as_bytes());
//     UCred who = s.peer_cred().unwrap();     // uid, gid, pid
//     UnixStream::Pair p = UnixStream::pair().unwrap();
//
// Streams from `connect` never raise SIGPIPE (a closed peer is
// `BrokenPipe`); the ends of `pair` follow the process's SIGPIPE
// disposition.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/net/shutdown.hpp"
#include "quon/std/os/unix/net/addr.hpp"
#include "quon/std/sys/unix/net.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::os::unix::net {

struct UCred {
  u32 uid;
  u32 gid;
  Option<i32> pid;
};

class UnixStream : public sys::unix::net::StreamSocket<UnixStream> {
 public:
  struct Pair;

  QUON_EXPORT static io::Result<UnixStream> connect(path::Path path);
  // One `connect`, not retried on interruption.
  QUON_EXPORT static io::Result<UnixStream> connect_addr(const SocketAddr& addr);
  QUON_EXPORT static io::Result<Pair> pair();
  using StreamSocket::StreamSocket;

  io::Result<SocketAddr> local_addr() const { return SocketAddr::local_of(as_fd()); }
  io::Result<SocketAddr> peer_addr() const { return SocketAddr::peer_of(as_fd()); }
  QUON_EXPORT io::Result<UCred> peer_cred() const;
};

struct UnixStream::Pair {
  UnixStream first, second;
};

// Debug of a local-domain socket: struct `name` with "fd", then "local"
// and, when asked for, "peer", each left out when it cannot be read.
QUON_EXPORT core::fmt::Result fmt_unix_socket(Str name, const sys::unix::net::Socket& s,
                                              bool with_peer, core::fmt::Formatter& f);

}  // namespace quon::std::os::unix::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::os::unix::net::UnixStream> {
  static Result fmt(const ::quon::std::os::unix::net::UnixStream& s, Formatter& f) {
    return ::quon::std::os::unix::net::fmt_unix_socket("UnixStream", s.as_inner(), true, f);
  }
};
template <>
struct Debug<::quon::std::os::unix::net::UCred> {
  static Result fmt(const ::quon::std::os::unix::net::UCred& c, Formatter& f) {
    return f.debug_struct_field3_finish("UCred", "uid", c.uid, "gid", c.gid, "pid", c.pid);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
