/*
 * Turns a path or an address into a listening stream socket and takes connections from it. Binding
 * comes before listening, and a failure at either step returns its error instead of a listener.
 */
#include "quon/std/os/unix/net/listener.hpp"

#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::os::unix::net {

using sys::unix::net::Socket;

io::Result<UnixListener> UnixListener::bind(path::Path path) {
  const SocketAddr addr = QUON_TRY(SocketAddr::from_pathname(path));
  return bind_addr(addr);
}

io::Result<UnixListener> UnixListener::bind_addr(const SocketAddr& addr) {
  Socket s = QUON_TRY(Socket::new_raw(AF_UNIX, SOCK_STREAM));
  QUON_TRY(bind_to(s.as_fd(), addr));
  QUON_TRY(sys::unix::cvt(::listen(s.as_raw_fd(), 128)));
  return Ok(UnixListener(::std::move(s)));
}

io::Result<Accepted> UnixListener::accept() const {
  sockaddr_un addr{};
  // Goes in as the room in the record and comes back as the length of the peer's address, by which
  // from_parts can tell an unnamed peer.
  socklen_t len = sizeof addr;
  Socket s = QUON_TRY(socket_.accept(reinterpret_cast<sockaddr*>(&addr), &len));
  const SocketAddr peer = QUON_TRY(SocketAddr::from_parts(addr, len));
  return Ok(Accepted{UnixStream(::std::move(s)), peer});
}

}  // namespace quon::std::os::unix::net
