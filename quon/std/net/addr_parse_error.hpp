// `AddrParseError`: text that is not an address of the kind asked for. It
// says which kind, never where the text went wrong.
//
//     format("{}"_f, AddrParseError(AddrKind::Ipv4));    // "invalid IPv4 address syntax"
//     format("{:?}"_f, AddrParseError(AddrKind::Ipv4));  // "AddrParseError(Ipv4)"
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"

namespace quon::std::net {

enum class AddrKind : u8 { Ip, Ipv4, Ipv6, Socket, SocketV4, SocketV6 };

class AddrParseError {
 public:
  constexpr explicit AddrParseError(AddrKind kind) : kind_(kind) {}
  constexpr AddrKind kind() const { return kind_; }
  QUON_EXPORT Str description() const;
  constexpr bool operator==(const AddrParseError&) const = default;

 private:
  AddrKind kind_;
};

QUON_EXPORT core::fmt::Result fmt_addr_kind(AddrKind kind, core::fmt::Formatter& f);

}  // namespace quon::std::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::net::AddrKind> {
  static Result fmt(const ::quon::std::net::AddrKind& k, Formatter& f) {
    return ::quon::std::net::fmt_addr_kind(k, f);
  }
};
template <>
struct Debug<::quon::std::net::AddrParseError> {
  static Result fmt(const ::quon::std::net::AddrParseError& e, Formatter& f) {
    return f.debug_tuple_field1_finish("AddrParseError", e.kind());
  }
};
template <>
struct Display<::quon::std::net::AddrParseError> {
  static Result fmt(const ::quon::std::net::AddrParseError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
}  // namespace quon::core::fmt
