/*
 * Opens TCP sockets and reads or sets their options, turning failed system calls into error
 * results. `TcpStream::connect` and `TcpListener::bind` pass a one-address helper to `each_addr`,
 * which runs it on each address until one succeeds. Later calls work through the descriptor in
 * `socket_` and are const, since the state they change belongs to the kernel.
 */
#include "quon/std/net/tcp.hpp"

#include <netinet/in.h>

#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys_common/net.hpp"

namespace quon::std::net {

namespace {

using sys::unix::net::Socket;
namespace common = sys_common::net;

io::Result<TcpStream> connect_one(const SocketAddr& addr) {
  // Made anew for each address, because a socket's family must match the address: a list of one
  // IPv6 and one IPv4 address needs two kinds.
  Socket s = QUON_TRY(Socket::make(addr, SOCK_STREAM));
  const common::SocketAddrCRepr c = common::socket_addr_to_c(addr);
  QUON_TRY(s.connect(c.as_ptr(), c.len));
  return Ok(TcpStream(::std::move(s)));
}

io::Result<TcpListener> bind_one(const SocketAddr& addr) {
  Socket s = QUON_TRY(Socket::make(addr, SOCK_STREAM));
  // Must come before `bind`, which is where the kernel consults the option.
  QUON_TRY(common::setsockopt<int>(s.as_fd(), SOL_SOCKET, SO_REUSEADDR, 1));
  const common::SocketAddrCRepr c = common::socket_addr_to_c(addr);
  QUON_TRY(sys::unix::cvt(::bind(s.as_raw_fd(), c.as_ptr(), c.len)));
  QUON_TRY(sys::unix::cvt(::listen(s.as_raw_fd(), 128)));
  return Ok(TcpListener(::std::move(s)));
}

}  // namespace

// A socket whose connect or bind fails is closed as the result is
// returned: `Socket` owns it throughout.
io::Result<TcpStream> TcpStream::connect(const ToSocketAddrs& addrs) {
  return each_addr<TcpStream>(addrs, connect_one);
}

// Bypasses `each_addr`, so no lookup happens and no second address can lengthen the wait.
io::Result<TcpStream> TcpStream::connect_timeout(const SocketAddr& addr, Duration timeout) {
  Socket s = QUON_TRY(Socket::make(addr, SOCK_STREAM));
  QUON_TRY(s.connect_timeout(addr, timeout));
  return Ok(TcpStream(::std::move(s)));
}

io::Result<SocketAddr> TcpStream::peer_addr() const { return common::peer_addr(socket_.as_fd()); }
io::Result<SocketAddr> TcpStream::local_addr() const { return common::local_addr(socket_.as_fd()); }
io::Result<void> TcpStream::set_ttl(u32 ttl) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IP, IP_TTL, int(ttl));
}
io::Result<u32> TcpStream::ttl() const {
  return common::getsockopt_u32(socket_.as_fd(), IPPROTO_IP, IP_TTL);
}

io::Result<TcpListener> TcpListener::bind(const ToSocketAddrs& addrs) {
  return each_addr<TcpListener>(addrs, bind_one);
}

io::Result<SocketAddr> TcpListener::local_addr() const {
  return common::local_addr(socket_.as_fd());
}

io::Result<Accepted> TcpListener::accept() const {
  sockaddr_storage storage{};
  // Goes in as the room available and comes out as the length of the peer's address, which the
  // conversion below needs.
  socklen_t len = sizeof storage;
  Socket s = QUON_TRY(socket_.accept(reinterpret_cast<sockaddr*>(&storage), &len));
  // If this fails, `s` already owns the accepted connection and closes it on return.
  SocketAddr peer = QUON_TRY(common::sockaddr_to_addr(storage, len));
  return Ok(Accepted{TcpStream(::std::move(s)), peer});
}

io::Result<void> TcpListener::set_ttl(u32 ttl) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IP, IP_TTL, int(ttl));
}
io::Result<u32> TcpListener::ttl() const {
  return common::getsockopt_u32(socket_.as_fd(), IPPROTO_IP, IP_TTL);
}
io::Result<void> TcpListener::set_only_v6(bool only) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IPV6, IPV6_V6ONLY, only);
}
// True means an IPv6 listener takes no IPv4 peers; false lets them appear as IPv4-mapped
// addresses.
io::Result<bool> TcpListener::only_v6() const {
  return common::getsockopt_bool(socket_.as_fd(), IPPROTO_IPV6, IPV6_V6ONLY);
}

core::fmt::Result fmt_tcp_stream(const TcpStream& s, core::fmt::Formatter& f) {
  // `true` asks for the peer as well; a listener has none.
  return common::fmt_socket("TcpStream", s.as_fd(), true, f);
}
core::fmt::Result fmt_tcp_listener(const TcpListener& l, core::fmt::Formatter& f) {
  return common::fmt_socket("TcpListener", l.as_fd(), false, f);
}

}  // namespace quon::std::net
