/*
 * Implements datagram sockets over the system calls: binding, choosing a peer, sending, receiving,
 * and the broadcast and multicast options. `bind` has `each_addr` try a fresh socket per address,
 * while `connect` tries each address on the one socket already held. Both receive calls go through
 * `received`, which converts the raw sender address.
 */
#include "quon/std/net/udp.hpp"

#include <netinet/in.h>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys_common/net.hpp"

namespace quon::std::net {

namespace {

using sys::unix::net::Socket;
namespace common = sys_common::net;

io::Result<UdpSocket> bind_one(const SocketAddr& addr) {
  Socket s = QUON_TRY(Socket::make(addr, SOCK_DGRAM));
  const common::SocketAddrCRepr c = common::socket_addr_to_c(addr);
  // No listen step follows: a datagram socket can receive as soon as it is bound.
  QUON_TRY(sys::unix::cvt(::bind(s.as_raw_fd(), c.as_ptr(), c.len)));
  return Ok(UdpSocket(::std::move(s)));
}

// Takes the whole result so that a failed receive passes straight through. A sender address that
// cannot be converted also fails the call, though the data has been received by then.
io::Result<Received> received(io::Result<sys::unix::net::RecvFrom> r) {
  sys::unix::net::RecvFrom got = QUON_TRY(::std::move(r));
  SocketAddr from = QUON_TRY(common::sockaddr_to_addr(got.addr, got.len));
  return Ok(Received{got.count, from});
}

}  // namespace

io::Result<UdpSocket> UdpSocket::bind(const ToSocketAddrs& addrs) {
  return each_addr<UdpSocket>(addrs, bind_one);
}

// Sends nothing: the kernel just records the peer, so success does not show that anyone listens
// there. Afterwards `send` needs no address and datagrams from other senders are filtered out. A
// second call replaces the peer.
io::Result<void> UdpSocket::connect(const ToSocketAddrs& addrs) const {
  return each_addr<void>(addrs, [&](const SocketAddr& a) {
    const common::SocketAddrCRepr c = common::socket_addr_to_c(a);
    return socket_.connect(c.as_ptr(), c.len);
  });
}

io::Result<usize> UdpSocket::send_to(Slice<const u8> buf, const ToSocketAddrs& addrs) const {
  // Runs on each call, so a host name is looked up again per datagram; an address value costs no
  // lookup.
  SocketAddrs all = QUON_TRY(addrs.to_socket_addrs());
  Option<SocketAddr> first = all.next();
  // An empty list gets this far, because `to_socket_addrs` does not check the count.
  if (first.is_none())
    return Err(io::Error::from_static_message(io::error::constants::NO_SEND_ADDRESS));
  const common::SocketAddrCRepr c = common::socket_addr_to_c(first.unwrap_unchecked());
  return socket_.send_to(buf, c.as_ptr(), c.len);
}

io::Result<Received> UdpSocket::recv_from(Slice<u8> buf) const {
  return received(socket_.recv_from(buf, 0));
}
io::Result<Received> UdpSocket::peek_from(Slice<u8> buf) const {
  // Peeking leaves the datagram queued, so the next receive sees it again.
  return received(socket_.recv_from(buf, MSG_PEEK));
}
io::Result<SocketAddr> UdpSocket::peer_addr() const { return common::peer_addr(socket_.as_fd()); }
io::Result<SocketAddr> UdpSocket::local_addr() const { return common::local_addr(socket_.as_fd()); }

io::Result<void> UdpSocket::set_ttl(u32 ttl) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IP, IP_TTL, int(ttl));
}
io::Result<u32> UdpSocket::ttl() const {
  return common::getsockopt_u32(socket_.as_fd(), IPPROTO_IP, IP_TTL);
}
// While this is off, the kernel refuses sends to a broadcast address with a permission error.
io::Result<void> UdpSocket::set_broadcast(bool on) const {
  return common::setsockopt<int>(socket_.as_fd(), SOL_SOCKET, SO_BROADCAST, on);
}
io::Result<bool> UdpSocket::broadcast() const {
  return common::getsockopt_bool(socket_.as_fd(), SOL_SOCKET, SO_BROADCAST);
}
io::Result<void> UdpSocket::set_multicast_loop_v4(bool on) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IP, IP_MULTICAST_LOOP, on);
}
io::Result<bool> UdpSocket::multicast_loop_v4() const {
  return common::getsockopt_bool(socket_.as_fd(), IPPROTO_IP, IP_MULTICAST_LOOP);
}
// Separate from `set_ttl`, which covers unicast packets. A value of 1 keeps multicast on the local
// network.
io::Result<void> UdpSocket::set_multicast_ttl_v4(u32 ttl) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IP, IP_MULTICAST_TTL, int(ttl));
}
io::Result<u32> UdpSocket::multicast_ttl_v4() const {
  return common::getsockopt_u32(socket_.as_fd(), IPPROTO_IP, IP_MULTICAST_TTL);
}
io::Result<void> UdpSocket::set_multicast_loop_v6(bool on) const {
  return common::setsockopt<int>(socket_.as_fd(), IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on);
}
io::Result<bool> UdpSocket::multicast_loop_v6() const {
  return common::getsockopt_bool(socket_.as_fd(), IPPROTO_IPV6, IPV6_MULTICAST_LOOP);
}

io::Result<void> UdpSocket::join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  // Group first, then interface: both members are `in_addr`, so swapping them would still compile.
  // The interface is named by its own address, and the unspecified address leaves the choice to
  // the kernel.
  return common::setsockopt(socket_.as_fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP,
                            ip_mreq{group.into_c(), interface.into_c()});
}
io::Result<void> UdpSocket::leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  return common::setsockopt(socket_.as_fd(), IPPROTO_IP, IP_DROP_MEMBERSHIP,
                            ip_mreq{group.into_c(), interface.into_c()});
}
// Here the interface is an index, not an address; 0 lets the kernel choose.
io::Result<void> UdpSocket::join_multicast_v6(Ipv6Addr group, u32 interface) const {
  return common::setsockopt(socket_.as_fd(), IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP,
                            ipv6_mreq{group.into_c(), interface});
}
io::Result<void> UdpSocket::leave_multicast_v6(Ipv6Addr group, u32 interface) const {
  return common::setsockopt(socket_.as_fd(), IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP,
                            ipv6_mreq{group.into_c(), interface});
}

core::fmt::Result fmt_udp_socket(const UdpSocket& s, core::fmt::Formatter& f) {
  return common::fmt_socket("UdpSocket", s.as_fd(), false, f);
}

}  // namespace quon::std::net
