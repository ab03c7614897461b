// IP addresses as plain values: `Ipv4Addr` (4 octets), `Ipv6Addr` (16
// octets), and `IpAddr`, either of them.
//
//     Ipv4Addr a = Ipv4Addr::make(192, 168, 0, 1);
//     a.is_private();                                    // true
//     Ipv6Addr b = Ipv6Addr::make(0, 0, 0, 0, 0, 0xffff, 0x7f00, 1);
//     b.to_canonical();                                  // IpAddr 127.0.0.1
//     format("{}"_f, b);                                 // "::ffff:127.0.0.1"
//
// Octets are in network order. Everything here is pure arithmetic on the
// bits; the text forms are in parser.hpp and display.cpp.
#pragma once

#include <netinet/in.h>

#include <compare>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash/hash.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/net/addr_parse_error.hpp"

namespace quon::std::net {

// Addresses are stored as octets, while equality, ordering, hashing and several range tests work
// on one integer built from them with the first octet on top, so numeric order is also octet
// order. `IpAddr` carries one address of each family and a tag, and forwards each question to the
// one the tag picks. Text goes through `from_str` to `parse_ascii` on the way in and through the
// `fmt_` functions on the way out. The scope enumerators number themselves from 0, unlike the
// scope bits in an address, so `multicast_scope` has to map one to the other.
enum class Ipv6MulticastScope : u8 {
  InterfaceLocal,
  LinkLocal,
  RealmLocal,
  AdminLocal,
  SiteLocal,
  OrganizationLocal,
  Global,
};

// `Ipv4Addr` names `Ipv6Addr` as a return type, and `Ipv6Addr` names `IpAddr`. An incomplete type
// is enough to declare such methods, but their bodies have to wait until the returned class is
// complete, so they stand further down.
class Ipv6Addr;
class IpAddr;

class Ipv4Addr {
 public:
  // Declared without a value because the class is still incomplete inside its own body; the
  // `inline constexpr` definitions follow the class.
  static const Ipv4Addr LOCALHOST;
  static const Ipv4Addr UNSPECIFIED;
  static const Ipv4Addr BROADCAST;

  constexpr Ipv4Addr() : octets_{0, 0, 0, 0} {}
  static constexpr Ipv4Addr make(u8 a, u8 b, u8 c, u8 d) { return Ipv4Addr(a, b, c, d); }
  // The parameter is a reference to an array of exactly four, so an array of another length does
  // not compile.
  static constexpr Ipv4Addr from_octets(const u8 (&o)[4]) {
    return Ipv4Addr(o[0], o[1], o[2], o[3]);
  }
  // The first octet is the most significant byte.
  static constexpr Ipv4Addr from_bits(u32 bits) {
    // Each cast keeps the low eight bits of the shifted value: 0xc0a80001 gives 192, 168, 0 and 1.
    return Ipv4Addr(u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits));
  }
  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<Ipv4Addr, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<Ipv4Addr, AddrParseError> from_str(Str text) {
    return parse_ascii(text.as_bytes());
  }
  static Ipv4Addr from_c(const in_addr& a) {
    u8 o[4];
    // `s_addr` already lies in memory in network order, as `octets_` does, so the bytes are copied
    // without a swap on hosts of either endianness.
    __builtin_memcpy(o, &a.s_addr, 4);
    return from_octets(o);
  }

  // A plain array cannot be returned by value, so this struct wraps one. The index is not checked
  // and must be below 4.
  struct Octets {
    u8 v[4];
    constexpr u8 operator[](usize i) const { return v[i]; }
  };
  constexpr Octets octets() const { return {{octets_[0], octets_[1], octets_[2], octets_[3]}}; }
  constexpr u32 to_bits() const {
    return u32(octets_[0]) << 24 | u32(octets_[1]) << 16 | u32(octets_[2]) << 8 | octets_[3];
  }
  in_addr into_c() const {
    in_addr a;
    __builtin_memcpy(&a.s_addr, octets_, 4);
    return a;
  }

  constexpr bool is_unspecified() const { return to_bits() == 0; }
  constexpr bool is_loopback() const { return octets_[0] == 127; }
  constexpr bool is_private() const {
    const u8 a = octets_[0], b = octets_[1];
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
  }
  constexpr bool is_link_local() const { return octets_[0] == 169 && octets_[1] == 254; }
  constexpr bool is_shared() const { return octets_[0] == 100 && (octets_[1] & 0xc0) == 64; }
  constexpr bool is_benchmarking() const { return octets_[0] == 198 && (octets_[1] & 0xfe) == 18; }
  constexpr bool is_reserved() const { return octets_[0] >= 240 && !is_broadcast(); }
  constexpr bool is_multicast() const { return octets_[0] >= 224 && octets_[0] <= 239; }
  constexpr bool is_broadcast() const { return to_bits() == 0xffff'ffff; }
  constexpr bool is_documentation() const {
    const u32 net = to_bits() >> 8;
    return net == 0xc00002 || net == 0xc63364 || net == 0xcb0071;  // 192.0.2, 198.51.100, 203.0.113
  }
  // False for every block not reachable globally, 192.0.0.9 and 192.0.0.10
  // (reachable relays) excepted.
  constexpr bool is_global() const {
    const u32 bits = to_bits();
    const bool ietf_protocol = (bits >> 8) == 0xc00000 && bits != 0xc0000009 && bits != 0xc000000a;
    return octets_[0] != 0 && !is_private() && !is_shared() && !is_loopback() && !is_link_local() &&
           !ietf_protocol && !is_documentation() && !is_benchmarking() && !is_reserved() &&
           !is_broadcast();
  }

  constexpr Ipv6Addr to_ipv6_compatible() const;
  constexpr Ipv6Addr to_ipv6_mapped() const;

  constexpr bool operator==(const Ipv4Addr& o) const { return to_bits() == o.to_bits(); }
  constexpr ::std::strong_ordering operator<=>(const Ipv4Addr& o) const {
    return to_bits() <=> o.to_bits();
  }

 private:
  constexpr Ipv4Addr(u8 a, u8 b, u8 c, u8 d) : octets_{a, b, c, d} {}
  u8 octets_[4];
};

inline constexpr Ipv4Addr Ipv4Addr::LOCALHOST = Ipv4Addr::make(127, 0, 0, 1);
inline constexpr Ipv4Addr Ipv4Addr::UNSPECIFIED = Ipv4Addr::make(0, 0, 0, 0);
inline constexpr Ipv4Addr Ipv4Addr::BROADCAST = Ipv4Addr::make(255, 255, 255, 255);

class Ipv6Addr {
 public:
  static const Ipv6Addr LOCALHOST;
  static const Ipv6Addr UNSPECIFIED;

  constexpr Ipv6Addr() : octets_{} {}
  static constexpr Ipv6Addr make(u16 s0, u16 s1, u16 s2, u16 s3, u16 s4, u16 s5, u16 s6, u16 s7) {
    const u16 s[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    return from_segments(s);
  }
  static constexpr Ipv6Addr from_segments(const u16 (&s)[8]) {
    Ipv6Addr a;
    for (usize i = 0; i < 8; ++i) {
      // The high byte goes first, so the group 0x2001 is stored as 0x20, 0x01; `segment` relies on
      // this layout.
      a.octets_[2 * i] = u8(s[i] >> 8);
      a.octets_[2 * i + 1] = u8(s[i]);
    }
    return a;
  }
  static constexpr Ipv6Addr from_octets(const u8 (&o)[16]) {
    Ipv6Addr a;
    for (usize i = 0; i < 16; ++i) a.octets_[i] = o[i];
    return a;
  }
  // Big-endian: the first octet is the most significant byte.
  static constexpr Ipv6Addr from_bits(u128 bits) {
    Ipv6Addr a;
    // The shift runs from 120 for the first octet down to 0 for the last.
    for (usize i = 0; i < 16; ++i) a.octets_[i] = u8(bits >> (8 * (15 - i)));
    return a;
  }
  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<Ipv6Addr, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<Ipv6Addr, AddrParseError> from_str(Str text) {
    return parse_ascii(text.as_bytes());
  }
  static Ipv6Addr from_c(const in6_addr& a) {
    Ipv6Addr r;
    // `in6_addr` holds the same 16 octets in network order, so the copy needs no swap.
    __builtin_memcpy(r.octets_, &a, 16);
    return r;
  }

  struct Octets {
    u8 v[16];
    constexpr u8 operator[](usize i) const { return v[i]; }
  };
  struct Segments {
    u16 v[8];
    constexpr u16 operator[](usize i) const { return v[i]; }
  };
  constexpr Octets octets() const {
    Octets o{};
    for (usize i = 0; i < 16; ++i) o.v[i] = octets_[i];
    return o;
  }
  // Joins octets 2i and 2i + 1, high byte first. The index is not checked and must be below 8.
  constexpr u16 segment(usize i) const { return u16(octets_[2 * i] << 8 | octets_[2 * i + 1]); }
  constexpr Segments segments() const {
    Segments s{};
    for (usize i = 0; i < 8; ++i) s.v[i] = segment(i);
    return s;
  }
  constexpr u128 to_bits() const {
    u128 bits = 0;
    // Each round pushes the earlier octets up by eight bits, so the first ends on top and ::1
    // gives 1.
    for (usize i = 0; i < 16; ++i) bits = bits << 8 | octets_[i];
    return bits;
  }
  in6_addr into_c() const {
    in6_addr a;
    __builtin_memcpy(&a, octets_, 16);
    return a;
  }

  constexpr bool is_unspecified() const { return to_bits() == 0; }
  constexpr bool is_loopback() const { return to_bits() == 1; }
  constexpr bool is_multicast() const { return octets_[0] == 0xff; }
  constexpr bool is_unicast() const { return !is_multicast(); }
  // fc00::/7: the mask keeps the top seven bits, so first octets 0xfc and 0xfd both match.
  constexpr bool is_unique_local() const { return (segment(0) & 0xfe00) == 0xfc00; }
  // fe80::/10: the mask keeps the top ten bits, so first groups from fe80 to febf match.
  constexpr bool is_unicast_link_local() const { return (segment(0) & 0xffc0) == 0xfe80; }
  constexpr bool is_documentation() const { return segment(0) == 0x2001 && segment(1) == 0x0db8; }
  constexpr bool is_benchmarking() const {
    return segment(0) == 0x2001 && segment(1) == 2 && segment(2) == 0;
  }
  // Not the same as `is_global` limited to unicast, for it rules out fewer blocks: the
  // benchmarking address 2001:2::1 passes here and fails there.
  constexpr bool is_unicast_global() const {
    return is_unicast() && !is_loopback() && !is_unicast_link_local() && !is_unique_local() &&
           !is_unspecified() && !is_documentation();
  }
  constexpr Option<Ipv6MulticastScope> multicast_scope() const {
    if (!is_multicast()) return None;
    // The scope is the low four bits of the second octet: ff02::1 has 2 and is link-local. Values
    // without an enumerator, such as 0 or 15, give `None` although the address is multicast.
    switch (segment(0) & 0xf) {
      case 1: return Some(Ipv6MulticastScope::InterfaceLocal);
      case 2: return Some(Ipv6MulticastScope::LinkLocal);
      case 3: return Some(Ipv6MulticastScope::RealmLocal);
      case 4: return Some(Ipv6MulticastScope::AdminLocal);
      case 5: return Some(Ipv6MulticastScope::SiteLocal);
      case 8: return Some(Ipv6MulticastScope::OrganizationLocal);
      case 14: return Some(Ipv6MulticastScope::Global);
      default: return None;
    }
  }
  constexpr bool is_global() const {
    const u16 s0 = segment(0), s1 = segment(1), s2 = segment(2);
    const bool mapped = (to_bits() >> 32) == 0xffff;
    const bool translation = s0 == 0x64 && s1 == 0xff9b && s2 == 1;             // 64:ff9b:1::/48
    const bool discard = s0 == 0x100 && s1 == 0 && s2 == 0 && segment(3) == 0;  // 100::/64
    // A /23 covers the first group and the top seven bits of the second, so the second group must
    // be below 0x200.
    const bool ietf = s0 == 0x2001 && s1 < 0x200;                               // 2001::/23
    const u128 bits = to_bits();
    // Puts 2001:1 into the top 32 bits, leaving 96 zero bits below for the last groups.
    const u128 base = u128(0x2001'0001) << 96;
    // The tests on `s1` do not look at `s0`, so this flag means something only together with
    // `ietf`, which is how the return below uses it.
    const bool ietf_global = bits == (base | 1) || bits == (base | 2) ||  // 2001:1::1, 2001:1::2
                             s1 == 3 ||                                   // 2001:3::/32
                             (s1 == 4 && s2 == 0x112) ||                  // 2001:4:112::/48
                             (s1 >= 0x20 && s1 <= 0x2f);                  // 2001:20::/28
    return !is_unspecified() && !is_loopback() && !mapped && !translation && !discard &&
           !(ietf && !ietf_global) && !is_documentation() && !is_unique_local() &&
           !is_unicast_link_local();
  }

  // The IPv4 address of ::ffff:a.b.c.d.
  constexpr Option<Ipv4Addr> to_ipv4_mapped() const {
    // The shift drops the embedded IPv4 address, and the 96 bits left must equal 0xffff exactly.
    if ((to_bits() >> 32) != 0xffff) return None;
    return Some(low_ipv4());
  }
  // The same, and also for ::a.b.c.d (so ::1 gives 0.0.0.1).
  constexpr Option<Ipv4Addr> to_ipv4() const {
    const u128 high = to_bits() >> 32;
    if (high != 0 && high != 0xffff) return None;
    return Some(low_ipv4());
  }
  constexpr IpAddr to_canonical() const;

  constexpr bool operator==(const Ipv6Addr& o) const { return to_bits() == o.to_bits(); }
  constexpr ::std::strong_ordering operator<=>(const Ipv6Addr& o) const {
    return to_bits() <=> o.to_bits();
  }

 private:
  // Takes the last four octets whatever precedes them, so callers check the upper 96 bits first.
  constexpr Ipv4Addr low_ipv4() const {
    return Ipv4Addr::make(octets_[12], octets_[13], octets_[14], octets_[15]);
  }
  u8 octets_[16];
};

inline constexpr Ipv6Addr Ipv6Addr::LOCALHOST = Ipv6Addr::make(0, 0, 0, 0, 0, 0, 0, 1);
inline constexpr Ipv6Addr Ipv6Addr::UNSPECIFIED = Ipv6Addr::make(0, 0, 0, 0, 0, 0, 0, 0);

constexpr Ipv6Addr Ipv4Addr::to_ipv6_compatible() const {
  return Ipv6Addr::from_bits(u128(to_bits()));
}
constexpr Ipv6Addr Ipv4Addr::to_ipv6_mapped() const {
  // 0xffff is widened before the shift so that it lands in bits 32 to 47, above the IPv4 address.
  return Ipv6Addr::from_bits(u128(0xffff) << 32 | to_bits());
}

// `V4` or `V6`; IPv4 addresses order before IPv6 ones.
class IpAddr {
 public:
  // The order of the enumerators matters: `operator<=>` compares them to sort V4 before V6, and
  // the hash feeds their value.
  enum class Family : u8 { V4, V6 };

  // The address of the other family is left all zero. The constructors are implicit, so either
  // address type can be passed where an `IpAddr` is expected.
  constexpr IpAddr(Ipv4Addr v4) : family_(Family::V4), v4_(v4), v6_() {}
  constexpr IpAddr(Ipv6Addr v6) : family_(Family::V6), v4_(), v6_(v6) {}
  static constexpr IpAddr V4(Ipv4Addr a) { return IpAddr(a); }
  static constexpr IpAddr V6(Ipv6Addr a) { return IpAddr(a); }

  // Strict text forms (parser.cpp); the error names the kind asked for.
  QUON_EXPORT static Result<IpAddr, AddrParseError> parse_ascii(Slice<const u8> text);
  static Result<IpAddr, AddrParseError> from_str(Str text) { return parse_ascii(text.as_bytes()); }

  constexpr Family family() const { return family_; }
  constexpr bool is_ipv4() const { return family_ == Family::V4; }
  constexpr bool is_ipv6() const { return family_ == Family::V6; }
  // The address inside; only the one of `family()` is meaningful.
  constexpr const Ipv4Addr& as_v4() const { return v4_; }
  constexpr const Ipv6Addr& as_v6() const { return v6_; }

  constexpr bool is_unspecified() const {
    return is_ipv4() ? v4_.is_unspecified() : v6_.is_unspecified();
  }
  constexpr bool is_loopback() const { return is_ipv4() ? v4_.is_loopback() : v6_.is_loopback(); }
  constexpr bool is_global() const { return is_ipv4() ? v4_.is_global() : v6_.is_global(); }
  constexpr bool is_multicast() const {
    return is_ipv4() ? v4_.is_multicast() : v6_.is_multicast();
  }
  constexpr bool is_documentation() const {
    return is_ipv4() ? v4_.is_documentation() : v6_.is_documentation();
  }
  constexpr bool is_benchmarking() const {
    return is_ipv4() ? v4_.is_benchmarking() : v6_.is_benchmarking();
  }
  constexpr IpAddr to_canonical() const { return is_ipv4() ? *this : v6_.to_canonical(); }

  constexpr bool operator==(const IpAddr& o) const {
    return family_ == o.family_ && (is_ipv4() ? v4_ == o.v4_ : v6_ == o.v6_);
  }
  constexpr ::std::strong_ordering operator<=>(const IpAddr& o) const {
    if (family_ != o.family_) return family_ <=> o.family_;
    return is_ipv4() ? v4_ <=> o.v4_ : v6_ <=> o.v6_;
  }

 private:
  Family family_;
  Ipv4Addr v4_;
  Ipv6Addr v6_;
};

constexpr IpAddr Ipv6Addr::to_canonical() const {
  Option<Ipv4Addr> v4 = to_ipv4_mapped();
  return v4.is_some() ? IpAddr(v4.unwrap_unchecked()) : IpAddr(*this);
}

QUON_EXPORT core::fmt::Result fmt_ipv4(const Ipv4Addr& a, core::fmt::Formatter& f);
QUON_EXPORT core::fmt::Result fmt_ipv6(const Ipv6Addr& a, core::fmt::Formatter& f);
QUON_EXPORT core::fmt::Result fmt_multicast_scope(Ipv6MulticastScope s, core::fmt::Formatter& f);

}  // namespace quon::std::net

namespace quon::core::fmt {

// Debug is the display form.
template <>
struct Display<::quon::std::net::Ipv4Addr> {
  static Result fmt(const ::quon::std::net::Ipv4Addr& a, Formatter& f) {
    return ::quon::std::net::fmt_ipv4(a, f);
  }
};
template <>
struct Debug<::quon::std::net::Ipv4Addr> : Display<::quon::std::net::Ipv4Addr> {};
template <>
struct Display<::quon::std::net::Ipv6Addr> {
  static Result fmt(const ::quon::std::net::Ipv6Addr& a, Formatter& f) {
    return ::quon::std::net::fmt_ipv6(a, f);
  }
};
template <>
struct Debug<::quon::std::net::Ipv6Addr> : Display<::quon::std::net::Ipv6Addr> {};
template <>
struct Display<::quon::std::net::IpAddr> {
  static Result fmt(const ::quon::std::net::IpAddr& a, Formatter& f) {
    // The family must pick the accessor, since the other one would yield the all-zero filler.
    return a.is_ipv4() ? ::quon::std::net::fmt_ipv4(a.as_v4(), f)
                       : ::quon::std::net::fmt_ipv6(a.as_v6(), f);
  }
};
template <>
struct Debug<::quon::std::net::IpAddr> : Display<::quon::std::net::IpAddr> {};
template <>
struct Debug<::quon::std::net::Ipv6MulticastScope> {
  static Result fmt(const ::quon::std::net::Ipv6MulticastScope& s, Formatter& f) {
    return ::quon::std::net::fmt_multicast_scope(s, f);
  }
};

}  // namespace quon::core::fmt

namespace quon::core::hash {
// Each feeds its bits in one write; `IpAddr` its family first, so that
// 0.0.0.1 and ::1 differ.
template <>
struct Hash<::quon::std::net::Ipv4Addr> {
  template <class H>
  static void hash(const ::quon::std::net::Ipv4Addr& a, H& state) {
    // Equality compares the same `to_bits()` value, so equal addresses feed equal input.
    state.write_u32(a.to_bits());
  }
};
template <>
struct Hash<::quon::std::net::Ipv6Addr> {
  template <class H>
  static void hash(const ::quon::std::net::Ipv6Addr& a, H& state) {
    state.write_u128(a.to_bits());
  }
};
template <>
struct Hash<::quon::std::net::IpAddr> {
  template <class H>
  static void hash(const ::quon::std::net::IpAddr& a, H& state) {
    state.write_u8(u8(a.family()));
    // Written `hash::hash` because a bare `hash` would find this struct's own member rather than
    // the function in the namespace.
    if (a.is_ipv4())
      hash::hash(a.as_v4(), state);
    else
      hash::hash(a.as_v6(), state);
  }
};
}  // namespace quon::core::hash
