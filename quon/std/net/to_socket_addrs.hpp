// `ToSocketAddrs`: whatever names one or more socket addresses, for the
// calls that connect, bind or send.
//
//     #include "quon/std/net/tcp.hpp"
//     io::Result<TcpStream> a = TcpStream::connect("127.0.0.1:8080");      // parsed, no lookup
//     io::Result<TcpStream> b = TcpStream::connect({"localhost", 8080});   // resolved
//     io::Result<TcpStream> c = TcpStream::connect({Ipv4Addr::LOCALHOST, 8080});
//     SocketAddrs all = QUON_TRY(ToSocketAddrs("example.org:80").to_socket_addrs());
//
// Address values and (address, port) pairs give one address; a host that
// is not an address literal goes to the system resolver.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/net/socket_addr.hpp"
#include "quon/std/sys_common/net.hpp"

namespace quon::std::net {

// The addresses, in order.
class SocketAddrs : public core::iter::RangeFor<SocketAddrs, SocketAddr> {
 public:
  explicit SocketAddrs(SocketAddr one) : one_(Some(one)) {}
  explicit SocketAddrs(Slice<const SocketAddr> many) : many_(many) {}
  explicit SocketAddrs(sys_common::net::LookupHost found) : found_(Some(::std::move(found))) {}

  Option<SocketAddr> next() {
    if (one_.is_some()) return one_.take();
    if (!many_.is_empty()) {
      SocketAddr a = many_[0];
      many_ = many_.slice(1, many_.len());
      return Some(a);
    }
    if (found_.is_none()) return None;
    sys_common::net::LookupHost& found = found_.unwrap_unchecked();
    Option<SocketAddr> a = found.next();
    if (a.is_some()) a.unwrap_unchecked().set_port(found.port());
    return a;
  }

 private:
  Option<SocketAddr> one_;
  Slice<const SocketAddr> many_;
  Option<sys_common::net::LookupHost> found_;
};

class ToSocketAddrs {
 public:
  constexpr ToSocketAddrs(SocketAddr addr) : kind_(Kind::Addr), addr_(addr) {}
  constexpr ToSocketAddrs(SocketAddrV4 addr) : ToSocketAddrs(SocketAddr(addr)) {}
  constexpr ToSocketAddrs(SocketAddrV6 addr) : ToSocketAddrs(SocketAddr(addr)) {}
  constexpr ToSocketAddrs(IpAddr ip, u16 port) : ToSocketAddrs(SocketAddr::make(ip, port)) {}
  constexpr ToSocketAddrs(Ipv4Addr ip, u16 port) : ToSocketAddrs(SocketAddr::make(ip, port)) {}
  constexpr ToSocketAddrs(Ipv6Addr ip, u16 port) : ToSocketAddrs(SocketAddr::make(ip, port)) {}
  // A host name or an address literal, and a port.
  constexpr ToSocketAddrs(Str host, u16 port)
      : kind_(Kind::HostPort), addr_(SocketAddrV4(Ipv4Addr(), port)), text_(host) {}
  // "host:port", or an address with its port.
  constexpr ToSocketAddrs(Str host_and_port)
      : kind_(Kind::Text), addr_(SocketAddrV4(Ipv4Addr(), 0)), text_(host_and_port) {}
  template <usize N>
  consteval ToSocketAddrs(const char (&text)[N]) : ToSocketAddrs(Str(text)) {}
  // Copies of the elements; the addresses must outlive the iteration.
  constexpr ToSocketAddrs(Slice<const SocketAddr> addrs)
      : kind_(Kind::List), addr_(SocketAddrV4(Ipv4Addr(), 0)), list_(addrs) {}

  // Fails only for text: "invalid socket address" without a ":",
  // "invalid port value", or the resolver's error.
  QUON_EXPORT io::Result<SocketAddrs> to_socket_addrs() const;

 private:
  enum class Kind : u8 { Addr, HostPort, Text, List };
  Kind kind_;
  SocketAddr addr_;  // the port of `HostPort`
  Str text_;
  Slice<const SocketAddr> list_;
};

// "could not resolve to any addresses"
QUON_EXPORT io::Error no_addresses_error();

// `f(addr)` for each address in turn: the first success, else the last
// error, else "could not resolve to any addresses".
template <class T, class F>
io::Result<T> each_addr(const ToSocketAddrs& addrs, F&& f) {
  SocketAddrs all = QUON_TRY(addrs.to_socket_addrs());
  Option<io::Error> last;
  for (const SocketAddr& a : all) {
    io::Result<T> r = f(a);
    if (r.is_ok()) return r;
    last = Some(::std::move(r).unwrap_err_unchecked());
  }
  if (last.is_some()) return Err(::std::move(last).unwrap_unchecked());
  return Err(no_addresses_error());
}

}  // namespace quon::std::net
