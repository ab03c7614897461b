/*
 * Opens connected local-domain streams, from a path, an address or as a pair, reads the peer's
 * credentials, and holds the debug output shared by the stream, datagram and listener types.
 */
#include "quon/std/os/unix/net/stream.hpp"

#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys_common/net.hpp"

namespace quon::std::os::unix::net {

using sys::unix::net::Socket;

io::Result<UnixStream> UnixStream::connect(path::Path path) {
  const SocketAddr addr = QUON_TRY(SocketAddr::from_pathname(path));
  return connect_addr(addr);
}

io::Result<UnixStream> UnixStream::connect_addr(const SocketAddr& addr) {
  Socket s = QUON_TRY(Socket::new_raw(AF_UNIX, SOCK_STREAM));
  QUON_TRY(sys::unix::cvt(::connect(s.as_raw_fd(), addr.as_ptr(), addr.len())));
  return Ok(UnixStream(::std::move(s)));
}

io::Result<UnixStream::Pair> UnixStream::pair() {
  Socket::Pair p = QUON_TRY(Socket::new_pair(AF_UNIX, SOCK_STREAM));
  return Ok(Pair{UnixStream(::std::move(p.first)), UnixStream(::std::move(p.second))});
}

// The kernel keeps the credentials the peer had when it connected; the
// process id is always known here.
io::Result<UCred> UnixStream::peer_cred() const {
  const ucred c = QUON_TRY(sys_common::net::getsockopt<ucred>(as_fd(), SOL_SOCKET, SO_PEERCRED));
  // The kernel's record starts with the process id, while UCred ends with it, so the fields are
  // passed by name.
  return Ok(UCred{c.uid, c.gid, Some(i32(c.pid))});
}

// Both addresses are asked of the kernel on each call, and a failed lookup only drops its field:
// an unconnected datagram socket prints without "peer". Listeners pass false, as they have no
// peer.
core::fmt::Result fmt_unix_socket(Str name, const Socket& s, bool with_peer,
                                  core::fmt::Formatter& f) {
  core::fmt::builders::DebugStruct d = f.debug_struct(name);
  d.field("fd", s.as_inner());
  io::Result<SocketAddr> local = SocketAddr::local_of(s.as_fd());
  if (local.is_ok()) d.field("local", local.unwrap_unchecked());
  if (with_peer) {
    io::Result<SocketAddr> peer = SocketAddr::peer_of(s.as_fd());
    if (peer.is_ok()) d.field("peer", peer.unwrap_unchecked());
  }
  return d.finish();
}

}  // namespace quon::std::os::unix::net
