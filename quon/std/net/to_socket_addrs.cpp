/*
 * Turns whatever names an address into a sequence of socket addresses. Ready addresses and lists
 * are wrapped as they are, while text is tried as a literal first and reaches the system resolver
 * only when no literal form parses.
 */
#include "quon/std/net/to_socket_addrs.hpp"

#include "quon/std/io/error/constants.hpp"

namespace quon::std::net {

namespace {

// An address literal needs no resolver.
io::Result<SocketAddrs> resolve(Str host, u16 port) {
  auto v4 = Ipv4Addr::parse_ascii(host.as_bytes());
  if (v4.is_ok()) return Ok(SocketAddrs(SocketAddr::make(v4.unwrap_unchecked(), port)));
  auto v6 = Ipv6Addr::parse_ascii(host.as_bytes());
  if (v6.is_ok()) return Ok(SocketAddrs(SocketAddr::make(v6.unwrap_unchecked(), port)));
  sys_common::net::LookupHost found = QUON_TRY(sys_common::net::LookupHost::lookup(host, port));
  return Ok(SocketAddrs(::std::move(found)));
}

}  // namespace

io::Result<SocketAddrs> ToSocketAddrs::to_socket_addrs() const {
  switch (kind_) {
    case Kind::Addr: return Ok(SocketAddrs(addr_));
    case Kind::List: return Ok(SocketAddrs(list_));
    // Only the port of `addr_` counts here; its IP is a placeholder.
    case Kind::HostPort: return resolve(text_, addr_.port());
    case Kind::Text: break;
  }
  // Tried whole before splitting, since an IPv6 literal such as [::1]:80 has colons of its own.
  auto whole = SocketAddr::parse_ascii(text_.as_bytes());
  if (whole.is_ok()) return Ok(SocketAddrs(whole.unwrap_unchecked()));
  const sys_common::net::HostPort hp = QUON_TRY(sys_common::net::split_host_port(text_));
  return resolve(hp.host, hp.port);
}

io::Error no_addresses_error() {
  return io::Error::from_static_message(io::error::constants::NO_ADDRESSES);
}

}  // namespace quon::std::net
