// Socket addresses: an IP address and a port (`SocketAddrV4`,
// `SocketAddrV6` with flow information and scope id, and `SocketAddr`,
// either of them), and their C records.
//
//     SocketAddr a = SocketAddr::make(Ipv4Addr::LOCALHOST, 8080);
//     format("{}"_f, a);                                  // "127.0.0.1:8080"
//     SocketAddrV6 b = SocketAddrV6::make(Ipv6Addr::LOCALHOST, 80, 0, 3);
//     format("{}"_f, b);                                  // "[::1%3]:80"
//     sockaddr_in6 c = b.into_c();
#pragma once

#include <netinet/in.h>

#include <compare>

#include "quon/std/net/ip_addr.hpp"

namespace quon::std::net {

class SocketAddrV4 {
 public:
  constexpr SocketAddrV4(Ipv4Addr ip, u16 port) : ip_(ip), port_(port) {}
  static constexpr SocketAddrV4 make(Ipv4Addr ip, u16 port) { return SocketAddrV4(ip, port); }
  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<SocketAddrV4, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<SocketAddrV4, AddrParseError> from_str(Str text) {
    return parse_ascii(text.as_bytes());
  }
  static SocketAddrV4 from_c(const sockaddr_in& a) {
    return SocketAddrV4(Ipv4Addr::from_c(a.sin_addr), __builtin_bswap16(a.sin_port));
  }
  sockaddr_in into_c() const {
    sockaddr_in a{};  // `sin_zero` stays zero
    a.sin_family = AF_INET;
    a.sin_port = __builtin_bswap16(port_);
    a.sin_addr = ip_.into_c();
    return a;
  }

  constexpr const Ipv4Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv4Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return port_; }
  constexpr void set_port(u16 port) { port_ = port; }

  constexpr bool operator==(const SocketAddrV4&) const = default;
  constexpr ::std::strong_ordering operator<=>(const SocketAddrV4&) const = default;

 private:
  Ipv4Addr ip_;
  u16 port_;
};

// Orders by address, port, flow information and scope id, the fields
// equality compares: an order blind to the last two would make ordered
// containers take two unequal addresses for one key.
class SocketAddrV6 {
 public:
  constexpr SocketAddrV6(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id)
      : ip_(ip), port_(port), flowinfo_(flowinfo), scope_id_(scope_id) {}
  static constexpr SocketAddrV6 make(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id) {
    return SocketAddrV6(ip, port, flowinfo, scope_id);
  }
  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<SocketAddrV6, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<SocketAddrV6, AddrParseError> from_str(Str text) {
    return parse_ascii(text.as_bytes());
  }
  // Flow information and scope id travel as stored, without swapping.
  static SocketAddrV6 from_c(const sockaddr_in6& a) {
    return SocketAddrV6(Ipv6Addr::from_c(a.sin6_addr), __builtin_bswap16(a.sin6_port),
                        a.sin6_flowinfo, a.sin6_scope_id);
  }
  sockaddr_in6 into_c() const {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = __builtin_bswap16(port_);
    a.sin6_flowinfo = flowinfo_;
    a.sin6_addr = ip_.into_c();
    a.sin6_scope_id = scope_id_;
    return a;
  }

  constexpr const Ipv6Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv6Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return port_; }
  constexpr void set_port(u16 port) { port_ = port; }
  constexpr u32 flowinfo() const { return flowinfo_; }
  constexpr void set_flowinfo(u32 flowinfo) { flowinfo_ = flowinfo; }
  constexpr u32 scope_id() const { return scope_id_; }
  constexpr void set_scope_id(u32 scope_id) { scope_id_ = scope_id; }

  constexpr bool operator==(const SocketAddrV6&) const = default;
  constexpr ::std::strong_ordering operator<=>(const SocketAddrV6&) const = default;

 private:
  Ipv6Addr ip_;
  u16 port_;
  u32 flowinfo_;
  u32 scope_id_;
};

// `V4` or `V6`; IPv4 addresses order before IPv6 ones.
class SocketAddr {
 public:
  constexpr SocketAddr(SocketAddrV4 v4)
      : family_(IpAddr::Family::V4), v4_(v4), v6_(Ipv6Addr(), 0, 0, 0) {}
  constexpr SocketAddr(SocketAddrV6 v6)
      : family_(IpAddr::Family::V6), v4_(Ipv4Addr(), 0), v6_(v6) {}
  // An IPv6 address gets flow information and scope id 0.
  static constexpr SocketAddr make(IpAddr ip, u16 port) {
    if (ip.is_ipv4()) return SocketAddrV4(ip.as_v4(), port);
    return SocketAddrV6(ip.as_v6(), port, 0, 0);
  }
  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<SocketAddr, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<SocketAddr, AddrParseError> from_str(Str text) {
    return parse_ascii(text.as_bytes());
  }

  constexpr bool is_ipv4() const { return family_ == IpAddr::Family::V4; }
  constexpr bool is_ipv6() const { return family_ == IpAddr::Family::V6; }
  // The address inside; only the one of the family is meaningful.
  constexpr const SocketAddrV4& as_v4() const { return v4_; }
  constexpr const SocketAddrV6& as_v6() const { return v6_; }

  constexpr IpAddr ip() const { return is_ipv4() ? IpAddr(v4_.ip()) : IpAddr(v6_.ip()); }
  // Same family: only the address changes. Other family: the whole value
  // becomes `make(ip, port())`.
  constexpr void set_ip(IpAddr ip) {
    if (ip.is_ipv4() && is_ipv4()) {
      v4_.set_ip(ip.as_v4());
    } else if (ip.is_ipv6() && is_ipv6()) {
      v6_.set_ip(ip.as_v6());
    } else {
      *this = make(ip, port());
    }
  }
  constexpr u16 port() const { return is_ipv4() ? v4_.port() : v6_.port(); }
  constexpr void set_port(u16 port) {
    if (is_ipv4()) {
      v4_.set_port(port);
    } else {
      v6_.set_port(port);
    }
  }

  constexpr bool operator==(const SocketAddr& o) const {
    return family_ == o.family_ && (is_ipv4() ? v4_ == o.v4_ : v6_ == o.v6_);
  }
  constexpr ::std::strong_ordering operator<=>(const SocketAddr& o) const {
    if (family_ != o.family_) return family_ <=> o.family_;
    return is_ipv4() ? v4_ <=> o.v4_ : v6_ <=> o.v6_;
  }

 private:
  IpAddr::Family family_;
  SocketAddrV4 v4_;
  SocketAddrV6 v6_;
};

QUON_EXPORT core::fmt::Result fmt_socket_addr_v4(const SocketAddrV4& a, core::fmt::Formatter& f);
QUON_EXPORT core::fmt::Result fmt_socket_addr_v6(const SocketAddrV6& a, core::fmt::Formatter& f);

}  // namespace quon::std::net

namespace quon::core::fmt {

// Debug is the display form.
template <>
struct Display<::quon::std::net::SocketAddrV4> {
  static Result fmt(const ::quon::std::net::SocketAddrV4& a, Formatter& f) {
    return ::quon::std::net::fmt_socket_addr_v4(a, f);
  }
};
template <>
struct Debug<::quon::std::net::SocketAddrV4> : Display<::quon::std::net::SocketAddrV4> {};
template <>
struct Display<::quon::std::net::SocketAddrV6> {
  static Result fmt(const ::quon::std::net::SocketAddrV6& a, Formatter& f) {
    return ::quon::std::net::fmt_socket_addr_v6(a, f);
  }
};
template <>
struct Debug<::quon::std::net::SocketAddrV6> : Display<::quon::std::net::SocketAddrV6> {};
template <>
struct Display<::quon::std::net::SocketAddr> {
  static Result fmt(const ::quon::std::net::SocketAddr& a, Formatter& f) {
    return a.is_ipv4() ? ::quon::std::net::fmt_socket_addr_v4(a.as_v4(), f)
                       : ::quon::std::net::fmt_socket_addr_v6(a.as_v6(), f);
  }
};
template <>
struct Debug<::quon::std::net::SocketAddr> : Display<::quon::std::net::SocketAddr> {};

}  // namespace quon::core::fmt

namespace quon::core::hash {
// Every field equality compares, so equal addresses hash alike.
template <>
struct Hash<::quon::std::net::SocketAddrV4> {
  template <class H>
  static void hash(const ::quon::std::net::SocketAddrV4& a, H& state) {
    hash::hash(a.ip(), state);
    state.write_u16(a.port());
  }
};
template <>
struct Hash<::quon::std::net::SocketAddrV6> {
  template <class H>
  static void hash(const ::quon::std::net::SocketAddrV6& a, H& state) {
    hash::hash(a.ip(), state);
    state.write_u16(a.port());
    state.write_u32(a.flowinfo());
    state.write_u32(a.scope_id());
  }
};
template <>
struct Hash<::quon::std::net::SocketAddr> {
  template <class H>
  static void hash(const ::quon::std::net::SocketAddr& a, H& state) {
    state.write_u8(u8(a.ip().family()));
    if (a.is_ipv4())
      hash::hash(a.as_v4(), state);
    else
      hash::hash(a.as_v6(), state);
  }
};
}  // namespace quon::core::hash
