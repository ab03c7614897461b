// The one strict parser behind every address's text form. Each composite
// read is atomic: on failure it puts the input back where it started, so
// the alternatives after it see the same text.
#include "quon/std/net/socket_addr.hpp"

namespace quon::std::net {

namespace {

// Reads addresses by recursive descent over a byte range, moving one cursor, `p_`, that the nested
// readers share. Small readers for a character, a number and a separated item build up to IP
// addresses, and those with a port to socket addresses. Failure is an empty `Option` without a
// reason; `parse_with` turns it into an error that names only the kind asked for. The readers
// accept a valid prefix, so it is also `parse_with` that insists on the end of the text. The
// parser keeps pointers into the input, which must outlive it.
class Parser {
 public:
  // `end_` is computed from `p_`, so `p_` must stay declared before it.
  explicit Parser(Slice<const u8> input) : p_(input.as_ptr()), end_(p_ + input.len()) {}

  bool at_end() const { return p_ == end_; }

  // Runs `inner`; when it fails, the input is as before.
  template <class F>
  auto read_atomically(F&& inner) {
    const u8* start = p_;
    auto result = inner(*this);
    if (result.is_none()) p_ = start;
    return result;
  }

  bool read_given_char(u8 c) {
    // The end test comes first, as `end_` must not be dereferenced.
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // `inner`, after `sep` unless this is the first item.
  template <class F>
  auto read_separator(u8 sep, usize index, F&& inner) {
    // Separator and item succeed or fail together. In "1::2" the second group takes one ":" and
    // fails on the next, and the rewind leaves "::" whole for `read_ipv6_addr`. The spelled-out
    // return type lets `None` and the item's `Option` share one lambda.
    return read_atomically([&](Parser& p) -> decltype(inner(p)) {
      if (index > 0 && !p.read_given_char(sep)) return None;
      return inner(p);
    });
  }

  // Digits of `radix` into T, failing on overflow, on more than
  // `max_digits` digits (0: no limit), on no digit, and, unless allowed, on
  // a leading zero in a number of several digits.
  template <class T>
  Option<T> read_number(u32 radix, usize max_digits, bool allow_zero_prefix) {
    return read_atomically([&](Parser& p) -> Option<T> {
      T value = 0;
      usize digits = 0;
      // Noted before the loop moves the cursor past the first digit.
      const bool has_leading_zero = p.p_ != p.end_ && *p.p_ == '0';
      while (p.p_ != p.end_) {
        const u32 d = digit(*p.p_, radix);
        // `digit` answers `radix` for anything that is not a digit. That ends the number and
        // leaves the character unread for the next reader.
        if (d >= radix) break;
        ++p.p_;
        ++digits;
        // One digit too many fails the whole number rather than ending it, so "12345" is never
        // taken as the group 1234 followed by a 5.
        if (max_digits != 0 && digits > max_digits) return None;
        // The arithmetic is done in T, so its range is the limit: for a `u8`, "256" reaches 250
        // and then overflows on adding 6.
        if (__builtin_mul_overflow(value, T(radix), &value) ||
            __builtin_add_overflow(value, T(d), &value)) {
          return None;
        }
      }
      if (digits == 0) return None;
      // "0" passes and "01" fails. Ports, scope ids and hex groups allow the prefix, so port
      // "0080" is 80.
      if (!allow_zero_prefix && has_leading_zero && digits > 1) return None;
      return Some(value);
    });
  }

  Option<Ipv4Addr> read_ipv4_addr() {
    return read_atomically([](Parser& p) -> Option<Ipv4Addr> {
      u8 o[4];
      for (usize i = 0; i < 4; ++i) {
        Option<u8> n =
            p.read_separator('.', i, [](Parser& q) { return q.read_number<u8>(10, 3, false); });
        if (n.is_none()) return None;
        o[i] = n.unwrap_unchecked();
      }
      return Some(Ipv4Addr::from_octets(o));
    });
  }

  Option<Ipv6Addr> read_ipv6_addr() {
    return read_atomically([](Parser& p) -> Option<Ipv6Addr> {
      u16 head[8] = {};
      // For "2001:db8::1" this reads two groups and stops before "::"; the tail then reads one,
      // which goes into the last place, and the five between stay zero.
      const Groups h = p.read_groups(head, 8);
      if (h.count == 8) return Some(Ipv6Addr::from_segments(head));
      if (h.ipv4) return None;  // IPv4 only at the end
      if (!p.read_given_char(':') || !p.read_given_char(':')) return None;
      // "::" stands for at least one zero group.
      u16 tail[7] = {};
      // At most seven groups may be written around "::". After seven in the head the limit is 0
      // and the tail reads nothing, so "1:2:3:4:5:6:7::" is accepted.
      const Groups t = p.read_groups(tail, 7 - h.count);
      u16 s[8] = {};
      for (usize i = 0; i < h.count; ++i) s[i] = head[i];
      // The tail is aligned to the right end. With both counts 0, "::" gives all zeros.
      for (usize i = 0; i < t.count; ++i) s[8 - t.count + i] = tail[i];
      return Some(Ipv6Addr::from_segments(s));
    });
  }

  Option<IpAddr> read_ip_addr() {
    Option<Ipv4Addr> v4 = read_ipv4_addr();
    if (v4.is_some()) return Some(IpAddr(v4.unwrap_unchecked()));
    return read_ipv6_addr().map([](Ipv6Addr a) { return IpAddr(a); });
  }

  Option<u16> read_port() {
    return read_atomically([](Parser& p) -> Option<u16> {
      if (!p.read_given_char(':')) return None;
      // No limit on digits, but the value must fit 16 bits: "65535" passes and "65536" fails.
      return p.read_number<u16>(10, 0, true);
    });
  }

  Option<u32> read_scope_id() {
    return read_atomically([](Parser& p) -> Option<u32> {
      if (!p.read_given_char('%')) return None;
      return p.read_number<u32>(10, 0, true);
    });
  }

  Option<SocketAddrV4> read_socket_addr_v4() {
    return read_atomically([](Parser& p) -> Option<SocketAddrV4> {
      Option<Ipv4Addr> ip = p.read_ipv4_addr();
      if (ip.is_none()) return None;
      Option<u16> port = p.read_port();
      if (port.is_none()) return None;
      return Some(SocketAddrV4(ip.unwrap_unchecked(), port.unwrap_unchecked()));
    });
  }

  Option<SocketAddrV6> read_socket_addr_v6() {
    return read_atomically([](Parser& p) -> Option<SocketAddrV6> {
      if (!p.read_given_char('[')) return None;
      Option<Ipv6Addr> ip = p.read_ipv6_addr();
      if (ip.is_none()) return None;
      // The scope id is optional and decimal. When "%" is followed by something else, the read
      // puts "%" back and the test for "]" below fails.
      const u32 scope_id = p.read_scope_id().unwrap_or(0);
      if (!p.read_given_char(']')) return None;
      Option<u16> port = p.read_port();
      if (port.is_none()) return None;
      // The text form has no place for flow information, so it is 0.
      return Some(SocketAddrV6(ip.unwrap_unchecked(), port.unwrap_unchecked(), 0, scope_id));
    });
  }

  Option<SocketAddr> read_socket_addr() {
    Option<SocketAddrV4> v4 = read_socket_addr_v4();
    if (v4.is_some()) return Some(SocketAddr(v4.unwrap_unchecked()));
    return read_socket_addr_v6().map([](SocketAddrV6 a) { return SocketAddr(a); });
  }

 private:
  struct Groups {
    usize count;
    bool ipv4;  // the last two groups came from an embedded IPv4 address
  };

  // Up to `limit` groups of one to four hex digits separated by ":"; an
  // IPv4 address may fill the last two places.
  Groups read_groups(u16* groups, usize limit) {
    for (usize i = 0; i < limit; ++i) {
      if (i + 1 < limit) {
        Option<Ipv4Addr> v4 = read_separator(':', i, [](Parser& p) { return p.read_ipv4_addr(); });
        if (v4.is_some()) {
          const auto o = v4.unwrap_unchecked().octets();
          groups[i] = u16(o[0] << 8 | o[1]);
          groups[i + 1] = u16(o[2] << 8 | o[3]);
          return {i + 2, true};
        }
      }
      Option<u16> group =
          read_separator(':', i, [](Parser& p) { return p.read_number<u16>(16, 4, true); });
      // Not an error here: the groups read so far count, and the caller decides whether they
      // suffice.
      if (group.is_none()) return {i, false};
      groups[i] = group.unwrap_unchecked();
    }
    return {limit, false};
  }

  static u32 digit(u8 c, u32 radix) {
    // Characters below '0' wrap to large unsigned values, so one comparison rejects them too.
    u32 d = u32(c) - '0';
    if (d < 10) return d;
    if (radix <= 10) return radix;
    d = (u32(c) | 0x20) - 'a';  // either case
    // Admits a to f, so a radix above 10 has to be 16.
    return d < 6 ? d + 10 : radix;
  }

  const u8* p_;
  const u8* end_;
};

// The whole text as one value, or the error of `kind`.
template <class T, class F>
Result<T, AddrParseError> parse_with(Slice<const u8> text, AddrKind kind, F&& read) {
  Parser p(text);
  Option<T> value = read(p);
  if (value.is_none() || !p.at_end()) return Err(AddrParseError(kind));
  return Ok(value.unwrap_unchecked());
}

}  // namespace

Result<Ipv4Addr, AddrParseError> Ipv4Addr::parse_ascii(Slice<const u8> text) {
  if (text.len() > 15) return Err(AddrParseError(AddrKind::Ipv4));  // longer than "255.255.255.255"
  return parse_with<Ipv4Addr>(text, AddrKind::Ipv4, [](Parser& p) { return p.read_ipv4_addr(); });
}

Result<Ipv6Addr, AddrParseError> Ipv6Addr::parse_ascii(Slice<const u8> text) {
  return parse_with<Ipv6Addr>(text, AddrKind::Ipv6, [](Parser& p) { return p.read_ipv6_addr(); });
}

Result<IpAddr, AddrParseError> IpAddr::parse_ascii(Slice<const u8> text) {
  return parse_with<IpAddr>(text, AddrKind::Ip, [](Parser& p) { return p.read_ip_addr(); });
}

Result<SocketAddrV4, AddrParseError> SocketAddrV4::parse_ascii(Slice<const u8> text) {
  return parse_with<SocketAddrV4>(text, AddrKind::SocketV4,
                                  [](Parser& p) { return p.read_socket_addr_v4(); });
}

Result<SocketAddrV6, AddrParseError> SocketAddrV6::parse_ascii(Slice<const u8> text) {
  return parse_with<SocketAddrV6>(text, AddrKind::SocketV6,
                                  [](Parser& p) { return p.read_socket_addr_v6(); });
}

Result<SocketAddr, AddrParseError> SocketAddr::parse_ascii(Slice<const u8> text) {
  return parse_with<SocketAddr>(text, AddrKind::Socket,
                                [](Parser& p) { return p.read_socket_addr(); });
}

Str AddrParseError::description() const {
  switch (kind_) {
    case AddrKind::Ip: return "invalid IP address syntax";
    case AddrKind::Ipv4: return "invalid IPv4 address syntax";
    case AddrKind::Ipv6: return "invalid IPv6 address syntax";
    case AddrKind::Socket: return "invalid socket address syntax";
    case AddrKind::SocketV4: return "invalid IPv4 socket address syntax";
    case AddrKind::SocketV6: return "invalid IPv6 socket address syntax";
  }
  // A new `AddrKind` needs a case above, or control would reach this point, which is undefined
  // behaviour.
  __builtin_unreachable();
}

core::fmt::Result fmt_addr_kind(AddrKind kind, core::fmt::Formatter& f) {
  // Indexed by the enumerator's value, so the names must keep the order of `AddrKind`.
  static constexpr Str NAMES[] = {"Ip", "Ipv4", "Ipv6", "Socket", "SocketV4", "SocketV6"};
  return f.write_str(NAMES[usize(kind)]);
}

}  // namespace quon::std::net
