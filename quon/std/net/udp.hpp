// UDP: `UdpSocket`, datagrams to and from any address, or one connected
// peer.
//
//     UdpSocket a = UdpSocket::bind("127.0.0.1:0").unwrap();
//     UdpSocket b = UdpSocket::bind("127.0.0.1:0").unwrap();
//     io::Result<usize> sent = a.send_to(Str("ping").as_bytes(), b.local_addr().unwrap());
//     u8 buf[64];
//     auto [n, from] = b.recv_from(buf).unwrap();
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/net/to_socket_addrs.hpp"
#include "quon/std/sys/unix/net.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::net {

struct Received {
  usize count;
  SocketAddr addr;
};

class UdpSocket : public sys::unix::net::DataSocket<UdpSocket> {
 public:
  // No address reuse: a port bound twice fails with `AddrInUse`.
  QUON_EXPORT static io::Result<UdpSocket> bind(const ToSocketAddrs& addrs);
  using DataSocket::DataSocket;

  // Each address in turn, retried on interruption.
  QUON_EXPORT io::Result<void> connect(const ToSocketAddrs& addrs) const;
  io::Result<usize> send(Slice<const u8> buf) const { return socket_.write(buf); }
  io::Result<usize> recv(Slice<u8> buf) const { return socket_.read(buf); }
  // To the first address only; none fails with "no addresses to send data to".
  QUON_EXPORT io::Result<usize> send_to(Slice<const u8> buf, const ToSocketAddrs& addrs) const;
  QUON_EXPORT io::Result<Received> recv_from(Slice<u8> buf) const;
  QUON_EXPORT io::Result<Received> peek_from(Slice<u8> buf) const;
  QUON_EXPORT io::Result<SocketAddr> peer_addr() const;
  QUON_EXPORT io::Result<SocketAddr> local_addr() const;

  QUON_EXPORT io::Result<void> set_ttl(u32 ttl) const;
  QUON_EXPORT io::Result<u32> ttl() const;
  QUON_EXPORT io::Result<void> set_broadcast(bool on) const;
  QUON_EXPORT io::Result<bool> broadcast() const;
  QUON_EXPORT io::Result<void> set_multicast_loop_v4(bool on) const;
  QUON_EXPORT io::Result<bool> multicast_loop_v4() const;
  QUON_EXPORT io::Result<void> set_multicast_ttl_v4(u32 ttl) const;
  QUON_EXPORT io::Result<u32> multicast_ttl_v4() const;
  QUON_EXPORT io::Result<void> set_multicast_loop_v6(bool on) const;
  QUON_EXPORT io::Result<bool> multicast_loop_v6() const;
  QUON_EXPORT io::Result<void> join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  QUON_EXPORT io::Result<void> leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  QUON_EXPORT io::Result<void> join_multicast_v6(Ipv6Addr group, u32 interface) const;
  QUON_EXPORT io::Result<void> leave_multicast_v6(Ipv6Addr group, u32 interface) const;
};

QUON_EXPORT core::fmt::Result fmt_udp_socket(const UdpSocket& s, core::fmt::Formatter& f);

}  // namespace quon::std::net

namespace quon::core::fmt {
// "UdpSocket { addr: 127.0.0.1:5000, fd: 3 }"
template <>
struct Debug<::quon::std::net::UdpSocket> {
  static Result fmt(const ::quon::std::net::UdpSocket& s, Formatter& f) {
    return ::quon::std::net::fmt_udp_socket(s, f);
  }
};
// As the pair it stands for: "(first, second)".
template <>
struct Debug<::quon::std::net::Received> {
  static Result fmt(const ::quon::std::net::Received& p, Formatter& f) {
    return f.debug_tuple_field2_finish("", p.count, p.addr);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
