/*
 * Makes local-domain datagram sockets and moves messages together with their sender or target
 * address. The path forms build a SocketAddr first, so a bad path fails before a socket is made or
 * a message sent, then hand over to the address forms. Both receive calls go through one helper
 * that turns the socket layer's generic address into a SocketAddr.
 */
#include "quon/std/os/unix/net/datagram.hpp"

#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::os::unix::net {

using sys::unix::net::Socket;

namespace {
// An error from the receive passes through unchanged. A sender that was never bound arrives with
// length 0, which from_parts turns into the unnamed address.
io::Result<Received> received(io::Result<sys::unix::net::RecvFrom> r) {
  sys::unix::net::RecvFrom got = QUON_TRY(::std::move(r));
  sockaddr_un addr;
  // Copied as bytes, since reading the storage through a cast pointer would break the aliasing
  // rules; the size assertion below keeps the copy within it.
  __builtin_memcpy(&addr, &got.addr, sizeof addr);
  const SocketAddr from = QUON_TRY(SocketAddr::from_parts(addr, got.len));
  return Ok(Received{got.count, from});
}
}  // namespace

io::Result<UnixDatagram> UnixDatagram::bind(path::Path path) {
  const SocketAddr addr = QUON_TRY(SocketAddr::from_pathname(path));
  return bind_addr(addr);
}

io::Result<UnixDatagram> UnixDatagram::bind_addr(const SocketAddr& addr) {
  Socket s = QUON_TRY(Socket::new_raw(AF_UNIX, SOCK_DGRAM));
  QUON_TRY(bind_to(s.as_fd(), addr));
  return Ok(UnixDatagram(::std::move(s)));
}

io::Result<UnixDatagram> UnixDatagram::unbound() {
  Socket s = QUON_TRY(Socket::new_raw(AF_UNIX, SOCK_DGRAM));
  return Ok(UnixDatagram(::std::move(s)));
}

io::Result<UnixDatagram::Pair> UnixDatagram::pair() {
  Socket::Pair p = QUON_TRY(Socket::new_pair(AF_UNIX, SOCK_DGRAM));
  return Ok(Pair{UnixDatagram(::std::move(p.first)), UnixDatagram(::std::move(p.second))});
}

io::Result<void> UnixDatagram::connect(path::Path path) const {
  const SocketAddr addr = QUON_TRY(SocketAddr::from_pathname(path));
  return connect_addr(addr);
}

io::Result<void> UnixDatagram::connect_addr(const SocketAddr& addr) const {
  QUON_TRY(sys::unix::cvt(::connect(as_raw_fd(), addr.as_ptr(), addr.len())));
  return Ok();
}

// The kernel's record of the sender is at most a `sockaddr_un`, within the
// storage the socket layer receives it in.
static_assert(sizeof(sockaddr_un) <= sizeof(sockaddr_storage));

io::Result<Received> UnixDatagram::recv_from(Slice<u8> buf) const {
  return received(socket_.recv_from(buf, 0));
}
io::Result<Received> UnixDatagram::peek_from(Slice<u8> buf) const {
  // MSG_PEEK leaves the message queued, so the next receive returns it again.
  return received(socket_.recv_from(buf, MSG_PEEK));
}

io::Result<usize> UnixDatagram::send_to(Slice<const u8> buf, path::Path path) const {
  const SocketAddr addr = QUON_TRY(SocketAddr::from_pathname(path));
  return send_to_addr(buf, addr);
}

}  // namespace quon::std::os::unix::net
