// Text forms of addresses. Each is rendered into a stack array in one pass
// and written with one call; with a width or precision it goes through a
// `DisplayBuffer` and is padded as one piece.
#include "quon/std/net/display_buffer.hpp"
#include "quon/std/net/socket_addr.hpp"

namespace quon::std::net {

namespace {

// Builds text front to back in a fixed array with no bounds checks. The longest text rendered here
// is a V6 socket address of 58 bytes, so a longer form needs a larger `buf_`. `p_` points into the
// object's own array, so a `Text` is passed by reference: a copy would still point into the
// original.
class Text {
 public:
  void put(char c) { *p_++ = c; }
  void put_dec(u32 v) {
    // Ten digits hold the largest u32, 4294967295. They are produced lowest first, then put in
    // reverse.
    char tmp[10];
    usize n = 0;
    do {
      tmp[n++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n != 0) put(tmp[--n]);
  }
  void put_octet(u8 v) {
    // The tens digit is put even when it is 0: 105 gives '1', leaves 5, then gives '0' and '5'.
    if (v >= 100) {
      put(char('0' + v / 100));
      v %= 100;
      put(char('0' + v / 10));
    } else if (v >= 10) {
      put(char('0' + v / 10));
    }
    put(char('0' + v % 10));
  }
  // Lowercase, without leading zeros.
  void put_hex(u16 v) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    // `__builtin_clz` is undefined for 0, hence the separate case. For 0x0db8 it returns 20, so
    // (12 + 3) / 4 = 3 digits: "db8".
    const int nibbles = v == 0 ? 1 : (32 - __builtin_clz(u32(v)) + 3) / 4;
    for (int i = nibbles - 1; i >= 0; --i) put(DIGITS[(v >> (4 * i)) & 0xf]);
  }
  void put_str(const char* s, usize n) {
    __builtin_memcpy(p_, s, n);
    p_ += n;
  }
  Str str() const { return Str::from_utf8_unchecked(buf_, usize(p_ - buf_)); }

 private:
  char buf_[64];
  char* p_ = buf_;
};

void render_ipv4(const Ipv4Addr& a, Text& t) {
  const auto o = a.octets();
  t.put_octet(o[0]);
  for (usize i = 1; i < 4; ++i) {
    t.put('.');
    t.put_octet(o[i]);
  }
}

void render_ipv6(const Ipv6Addr& a, Text& t) {
  const auto s = a.segments();
  if (a.is_unspecified()) return t.put_str("::", 2);
  if (a.is_loopback()) return t.put_str("::1", 3);
  if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0 && s[4] == 0 &&
      (s[5] == 0 || s[5] == 0xffff)) {
    if (s[5] == 0) {
      t.put_str("::", 2);
    } else {
      t.put_str("::ffff:", 7);
    }
    const auto o = a.octets();
    return render_ipv4(Ipv4Addr::make(o[12], o[13], o[14], o[15]), t);
  }
  // The longest run of zero groups; the first wins a tie.
  usize best_start = 0, best_len = 0;
  for (usize i = 0; i < 8;) {
    if (s[i] != 0) {
      ++i;
      continue;
    }
    usize j = i;
    while (j < 8 && s[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  auto put_groups = [&](usize from, usize to) {
    for (usize i = from; i < to; ++i) {
      if (i != from) t.put(':');
      t.put_hex(s[i]);
    }
  };
  // A lone zero group is written as "0", not shortened. For 2001:db8:0:0:1:0:0:1 the run starts at
  // 2 with length 2, giving "2001:db8::1:0:0:1". A run at either end leaves one of the two calls
  // below with no groups.
  if (best_len < 2) return put_groups(0, 8);
  put_groups(0, best_start);
  t.put_str("::", 2);
  put_groups(best_start + best_len, 8);
}

// `N` must cover the longest text the caller can render, because a failed write into the buffer is
// unwrapped.
template <usize N>
core::fmt::Result emit(core::fmt::Formatter& f, const Text& t) {
  if (f.width().is_none() && f.precision().is_none()) return f.write_str(t.str());
  DisplayBuffer<N> buf;
  buf.write_str(t.str()).unwrap();
  return f.pad(buf.as_str());
}

}  // namespace

core::fmt::Result fmt_ipv4(const Ipv4Addr& a, core::fmt::Formatter& f) {
  Text t;
  render_ipv4(a, t);
  return emit<15>(f, t);
}

core::fmt::Result fmt_ipv6(const Ipv6Addr& a, core::fmt::Formatter& f) {
  Text t;
  render_ipv6(a, t);
  return emit<39>(f, t);
}

core::fmt::Result fmt_socket_addr_v4(const SocketAddrV4& a, core::fmt::Formatter& f) {
  Text t;
  render_ipv4(a.ip(), t);
  t.put(':');
  t.put_dec(a.port());
  return emit<21>(f, t);
}

core::fmt::Result fmt_socket_addr_v6(const SocketAddrV6& a, core::fmt::Formatter& f) {
  Text t;
  t.put('[');
  render_ipv6(a.ip(), t);
  // Scope 0 is left out; scope 3 gives "[fe80::1%3]:80".
  if (a.scope_id() != 0) {
    t.put('%');
    t.put_dec(a.scope_id());
  }
  t.put_str("]:", 2);
  t.put_dec(a.port());
  // 58 = '[' 1 + address 39 + '%' 1 + scope 10 + "]:" 2 + port 5.
  return emit<58>(f, t);
}

core::fmt::Result fmt_multicast_scope(Ipv6MulticastScope s, core::fmt::Formatter& f) {
  static constexpr Str NAMES[] = {"InterfaceLocal", "LinkLocal",         "RealmLocal", "AdminLocal",
                                  "SiteLocal",      "OrganizationLocal", "Global"};
  // The enumerator's value is the index, unchecked, so the table must keep the enum's order.
  return f.write_str(NAMES[usize(s)]);
}

}  // namespace quon::std::net
