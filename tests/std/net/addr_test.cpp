/*
 * Checks parsing, printing, classification, ordering, hashing and C conversion of IP and socket
 * addresses. Fixed tables pin down the edge cases, and random texts and values are compared with
 * the C library's inet_pton and inet_ntop. The generators have constant seeds, so a failing input
 * comes up again on the next run. Several tests use parsing to build their inputs or printing to
 * state their results, so a fault in either can show up in tests about something else.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"
#include "quon/std/net.hpp"

using namespace quon::prelude;
using namespace quon::std::net;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
template <class T>
std::string show(const T& v) {
  return text(format("{}"_f, v));
}
template <class T>
std::string debug(const T& v) {
  return text(format("{:?}"_f, v));
}
// The slice points into `s`. Called with a literal, it views a temporary string that lives until
// the end of the full expression, so the slice may be used in that expression but not stored.
Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}

TEST(Ipv4Parse, AcceptsOnlyStrictDottedDecimal) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Each part is 0 to 255 without a leading zero, sign or hexadecimal prefix, and there are
  // exactly four. Blanks around the address or a port behind it spoil it as well, because the
  // whole input must match.
  const Case cases[] = {
      {"127.0.0.1", true},   {"0.0.0.0", true},     {"255.255.255.255", true},
      {"127.0.0.01", false}, {"256.0.0.1", false},  {"1.2.3", false},
      {"1.2.3.4.5", false},  {"0x1.0.0.1", false},  {" 1.2.3.4", false},
      {"1.2.3.4 ", false},   {"", false},           {"1..2.3", false},
      {"1.2.3.4:80", false}, {"0255.0.0.1", false}, {"-1.2.3.4", false},
      {"+1.2.3.4", false},
  };
  for (const Case& c : cases) {
    auto r = Ipv4Addr::parse_ascii(bytes(c.text));
    EXPECT_EQ(r.is_ok(), c.ok) << c.text;
    if (!c.ok) EXPECT_EQ(r.unwrap_err(), AddrParseError(AddrKind::Ipv4)) << c.text;
  }
  EXPECT_EQ(Ipv4Addr::from_str("10.20.30.40").unwrap(), Ipv4Addr::make(10, 20, 30, 40));
  // Sixteen bytes fail at once, even with a valid address inside.
  EXPECT_TRUE(Ipv4Addr::parse_ascii(bytes("001.002.003.004")).is_err());
  // The text above has 15 bytes, the longest that four three-digit parts can make, and fails for
  // its leading zeros. This one has 16: an address, a blank and eight dots.
  EXPECT_TRUE(Ipv4Addr::parse_ascii(bytes(std::string("1.2.3.4 ........", 16))).is_err());
  // The explicit length keeps the NUL as an eighth byte of the input, so the parser must refuse it
  // where a C string would simply end.
  EXPECT_TRUE(Ipv4Addr::parse_ascii(bytes(std::string("1.2.3.4\0", 8))).is_err());
}

// Random dotted text against the C library, whose IPv4 syntax is the same.
TEST(Ipv4Parse, AgreesWithInetPton) {
  std::mt19937 rng(7);
  // The dot is listed twice to make it more frequent. The modulus below is the 12 visible
  // characters, which leaves out the terminating NUL.
  const char alphabet[] = "0123456789..";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    // Lengths run from 1 to 16, so the texts reach one byte past the longest valid address.
    const int n = 1 + int(rng() % 16);
    for (int k = 0; k < n; ++k) s += alphabet[rng() % 12];
    in_addr expect;
    const bool ok = inet_pton(AF_INET, s.c_str(), &expect) == 1;
    auto r = Ipv4Addr::parse_ascii(bytes(s));
    ASSERT_EQ(r.is_ok(), ok) << s;
    // Both sides hold the address in network byte order, so the raw words can be compared
    // directly.
    if (ok) EXPECT_EQ(r.unwrap().into_c().s_addr, expect.s_addr) << s;
  }
}

TEST(Ipv6Parse, GroupsCompressionAndEmbeddedIpv4) {
  struct Case {
    const char* text;
    bool ok;
    Ipv6Addr value;
  };
  const Case cases[] = {
      {"::", true, Ipv6Addr::UNSPECIFIED},
      {"::1", true, Ipv6Addr::LOCALHOST},
      {"1::", true, Ipv6Addr::make(1, 0, 0, 0, 0, 0, 0, 0)},
      {"::ffff:1.2.3.4", true, Ipv6Addr::make(0, 0, 0, 0, 0, 0xffff, 0x102, 0x304)},
      {"1:2:3:4:5:6:1.2.3.4", true, Ipv6Addr::make(1, 2, 3, 4, 5, 6, 0x102, 0x304)},
      {"1:2:3:4:5:6:7::", true, Ipv6Addr::make(1, 2, 3, 4, 5, 6, 7, 0)},
      {"::2:3:4:5:6:7:8", true, Ipv6Addr::make(0, 2, 3, 4, 5, 6, 7, 8)},
      {"ABCD::", true, Ipv6Addr::make(0xabcd, 0, 0, 0, 0, 0, 0, 0)},
      {"1:0002:3::ff", true, Ipv6Addr::make(1, 2, 3, 0, 0, 0, 0, 0xff)},
      {"1.2.3.4::", false, {}},
      {"1:2:3:4:5:6:7:8::", false, {}},
      {"1::2:3:4:5:6:7:8", false, {}},
      {"1:2:3:4:5:6:7:8:9", false, {}},
      {"1:2:3:4:5:6:7", false, {}},
      {"12345::", false, {}},
      {":::", false, {}},
      {"1:::2", false, {}},
      {"::1.2.3.4:5", false, {}},
      {"::1.2.3.04", false, {}},
      {"g::", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    auto r = Ipv6Addr::parse_ascii(bytes(c.text));
    // Stops the test on a mismatch, because unwrapping the wrong side of the result below would
    // panic.
    ASSERT_EQ(r.is_ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.unwrap(), c.value) << c.text;
    } else {
      EXPECT_EQ(r.unwrap_err(), AddrParseError(AddrKind::Ipv6)) << c.text;
    }
  }
}

// Where both accept, the C library reads the same address; the rules on
// which texts are accepted agree too for this alphabet.
TEST(Ipv6Parse, AgreesWithInetPton) {
  std::mt19937 rng(11);
  // Whole pieces instead of single characters make valid addresses and near misses more likely.
  // The modulus below must match the number of pieces, 12.
  const char* pieces[] = {"0", "1", "f",  "a0", "ffff",    "12345",
                          ":", ":", "::", ".",  "1.2.3.4", "255"};
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = 1 + int(rng() % 10);
    for (int k = 0; k < n; ++k) s += pieces[rng() % 12];
    in6_addr expect;
    const bool ok = inet_pton(AF_INET6, s.c_str(), &expect) == 1;
    auto r = Ipv6Addr::parse_ascii(bytes(s));
    ASSERT_EQ(r.is_ok(), ok) << s;
    if (ok) EXPECT_EQ(r.unwrap(), Ipv6Addr::from_c(expect)) << s;
  }
}

TEST(AddrParse, IpAndSocketForms) {
  // With no family given, the text decides which one results.
  EXPECT_EQ(IpAddr::from_str("1.2.3.4").unwrap(), IpAddr(Ipv4Addr::make(1, 2, 3, 4)));
  EXPECT_EQ(IpAddr::from_str("::1").unwrap(), IpAddr(Ipv6Addr::LOCALHOST));
  // A valid IPv4 head with text after it does not fall back to IPv6.
  EXPECT_EQ(IpAddr::from_str("1.2.3.4x").unwrap_err(), AddrParseError(AddrKind::Ip));

  EXPECT_EQ(SocketAddr::from_str("[::1]:8080").unwrap(),
            SocketAddr(SocketAddrV6(Ipv6Addr::LOCALHOST, 8080, 0, 0)));
  // The number after the percent sign is the scope id, and printing puts it back in the same
  // place.
  SocketAddrV6 scoped = SocketAddrV6::from_str("[::1%3]:80").unwrap();
  EXPECT_EQ(scoped.scope_id(), 3u);
  EXPECT_EQ(show(scoped), "[::1%3]:80");
  // Leading zeros are accepted in a port, though not in the address before it.
  EXPECT_EQ(SocketAddrV4::from_str("1.2.3.4:0080").unwrap().port(), 80);

  struct Bad {
    const char* text;
    AddrKind kind;
  };
  // A port must be present and fit 16 bits, so 65536 is one too many; a scope id must have digits
  // and fit 32 bits, so 4294967296 is one too many. Brackets are required around an IPv6 address
  // and refused around an IPv4 one.
  const Bad bad[] = {
      {"[::1%]:80", AddrKind::SocketV6},
      {"::1:80", AddrKind::SocketV6},
      {"[::1]", AddrKind::SocketV6},
      {"1.2.3.4:65536", AddrKind::SocketV4},
      {"1.2.3.4", AddrKind::SocketV4},
      {"1.2.3.4:", AddrKind::SocketV4},
      {"::1:80", AddrKind::Socket},
      {"[1.2.3.4]:80", AddrKind::Socket},
      {"[::1%4294967296]:1", AddrKind::Socket},
  };
  for (const Bad& b : bad) {
    // The kind picks the parser as well as the expected error, since an error names the type that
    // was asked for. That is why "::1:80" is listed twice, with different kinds.
    auto err = b.kind == AddrKind::SocketV6 ? SocketAddrV6::parse_ascii(bytes(b.text)).unwrap_err()
               : b.kind == AddrKind::SocketV4
                   ? SocketAddrV4::parse_ascii(bytes(b.text)).unwrap_err()
                   : SocketAddr::parse_ascii(bytes(b.text)).unwrap_err();
    EXPECT_EQ(err, AddrParseError(b.kind)) << b.text;
  }
}

TEST(AddrParseError, TextsAndDebug) {
  const std::pair<AddrKind, const char*> texts[] = {
      {AddrKind::Ip, "invalid IP address syntax"},
      {AddrKind::Ipv4, "invalid IPv4 address syntax"},
      {AddrKind::Ipv6, "invalid IPv6 address syntax"},
      {AddrKind::Socket, "invalid socket address syntax"},
      {AddrKind::SocketV4, "invalid IPv4 socket address syntax"},
      {AddrKind::SocketV6, "invalid IPv6 socket address syntax"},
  };
  for (auto [kind, message] : texts) EXPECT_EQ(show(AddrParseError(kind)), message);
  EXPECT_EQ(debug(AddrParseError(AddrKind::SocketV4)), "AddrParseError(SocketV4)");
  // The message is longer than the width of 8, and a width only pads, so the text comes out whole.
  EXPECT_EQ(text(format("[{:>8}]"_f, AddrParseError(AddrKind::Ip))), "[invalid IP address syntax]");
}

TEST(Ipv6Display, CanonicalForms) {
  const std::pair<Ipv6Addr, const char*> cases[] = {
      {Ipv6Addr::make(1, 0, 0, 1, 0, 0, 0, 1), "1:0:0:1::1"},
      {Ipv6Addr::make(1, 0, 0, 1, 0, 0, 1, 1), "1::1:0:0:1:1"},
      {Ipv6Addr::make(1, 0, 1, 1, 1, 1, 1, 1), "1:0:1:1:1:1:1:1"},
      {Ipv6Addr::make(0, 0, 0, 0, 0, 0xffff, 0, 0), "::ffff:0.0.0.0"},
      {Ipv6Addr::make(0, 0, 0, 0, 0, 0, 0, 2), "::0.0.0.2"},
      {Ipv6Addr::make(0, 0, 0, 0, 0, 0, 0xc000, 0x280), "::192.0.2.128"},
      {Ipv6Addr::LOCALHOST, "::1"},
      {Ipv6Addr::UNSPECIFIED, "::"},
      {Ipv6Addr::make(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {Ipv6Addr::make(0x2001, 0xdb8, 0, 0, 0, 0, 0, 0), "2001:db8::"},
      {Ipv6Addr::make(0, 0, 0, 0, 1, 0, 0, 0), "::1:0:0:0"},
  };
  for (auto [addr, expect] : cases) {
    EXPECT_EQ(show(addr), expect);
    EXPECT_EQ(debug(addr), expect);
    EXPECT_EQ(show(IpAddr(addr)), expect);
  }
}

// The C library prints the same text except where the first five groups
// are zero and the sixth is 0 or ffff, which always print an IPv4 tail here.
TEST(Ipv6Display, AgreesWithInetNtop) {
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    u16 s[8];
    // About two thirds of the groups are zero, so runs of different lengths and ties between them
    // are common. The random shift varies how many hexadecimal digits the others have.
    for (u16& g : s) g = rng() % 3 == 0 ? u16(rng()) >> (rng() % 16) : 0;
    const Ipv6Addr a = Ipv6Addr::from_segments(s);
    if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0 && s[4] == 0 &&
        (s[5] == 0 || s[5] == 0xffff))
      continue;
    char expect[INET6_ADDRSTRLEN];
    // Needs a named variable because inet_ntop takes the address by pointer.
    const in6_addr c = a.into_c();
    ASSERT_NE(inet_ntop(AF_INET6, &c, expect, sizeof expect), nullptr);
    ASSERT_EQ(show(a), expect);
  }
}

TEST(AddrDisplay, Ipv4AndSocketAddresses) {
  EXPECT_EQ(show(Ipv4Addr::make(255, 255, 255, 255)), "255.255.255.255");
  EXPECT_EQ(show(Ipv4Addr::make(0, 10, 100, 9)), "0.10.100.9");
  EXPECT_EQ(debug(SocketAddr::make(Ipv4Addr::LOCALHOST, 65535)), "127.0.0.1:65535");
  EXPECT_EQ(show(SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 7, 0)), "[::1]:80");  // no flow information
  const SocketAddrV6 longest(
      Ipv6Addr::make(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), 65535, 0,
      4294967295u);
  EXPECT_EQ(show(longest), "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535");
  // Opening bracket 1, address 39, percent sign 1, scope id 10, closing bracket 1, colon 1 and
  // port 5 make 58.
  EXPECT_EQ(show(longest).size(), 58u);
}

TEST(AddrDisplay, WidthPadsTheWholeText) {
  // The text has 7 characters, so three blanks precede it; padding each number separately would
  // give something else.
  EXPECT_EQ(text(format("{:>10}"_f, Ipv4Addr::make(1, 2, 3, 4))), "   1.2.3.4");
  EXPECT_EQ(text(format("{:-<12}|"_f, IpAddr(Ipv6Addr::LOCALHOST))), "::1---------|");
  // A precision cuts the finished text after that many characters, even in the middle of the
  // address.
  EXPECT_EQ(text(format("{:.3}"_f, Ipv4Addr::make(1, 2, 3, 4))), "1.2");
  const SocketAddrV6 longest(
      Ipv6Addr::make(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), 65535, 0,
      4294967295u);
  // The 58 characters leave two to share, one on each side.
  EXPECT_EQ(text(format("{:^60}"_f, SocketAddr(longest))), " " + show(longest) + " ");
  EXPECT_EQ(text(format("{:>22}"_f, SocketAddrV4(Ipv4Addr::BROADCAST, 65535))),
            " 255.255.255.255:65535");
}

TEST(DisplayBuffer, AppendsWholeWritesThatFitAndNothingElse) {
  DisplayBuffer<6> buf;
  EXPECT_TRUE(buf.write_str("abc").is_ok());
  // A write that doesn't fit is refused as a whole: the buffer still holds "abc", not "abcdef".
  EXPECT_TRUE(buf.write_str("defg").is_err());  // would make 7
  EXPECT_EQ(std::string(buf.as_str().as_chars(), buf.as_str().len()), "abc");
  // The limit counts bytes, not characters: 3 + 2 = 5, and the "x" after it fills the sixth and
  // last.
  EXPECT_TRUE(buf.write_char(Char(U'\u00e9')).is_ok());  // two bytes
  EXPECT_TRUE(buf.write_str("x").is_ok());
  EXPECT_TRUE(buf.write_char(Char(U'y')).is_err());
  EXPECT_EQ(std::string(buf.as_str().as_chars(), buf.as_str().len()), "abc\u00e9x");
}

TEST(Ipv4Classify, Blocks) {
  auto a = [](u8 w, u8 x, u8 y, u8 z) { return Ipv4Addr::make(w, x, y, z); };
  EXPECT_TRUE(a(0, 0, 0, 0).is_unspecified());
  EXPECT_TRUE(a(127, 9, 9, 9).is_loopback());
  for (Ipv4Addr p : {a(10, 0, 0, 1), a(172, 16, 0, 1), a(172, 31, 255, 255), a(192, 168, 1, 1)})
    EXPECT_TRUE(p.is_private());
  for (Ipv4Addr p : {a(172, 15, 0, 1), a(172, 32, 0, 1), a(192, 169, 0, 1)})
    EXPECT_FALSE(p.is_private());
  EXPECT_TRUE(a(169, 254, 1, 1).is_link_local());
  // The second number runs from 64 to 127 here.
  EXPECT_TRUE(a(100, 64, 0, 0).is_shared() && a(100, 127, 255, 255).is_shared() &&
              !a(100, 128, 0, 0).is_shared());
  EXPECT_TRUE(a(198, 18, 0, 0).is_benchmarking() && a(198, 19, 0, 0).is_benchmarking() &&
              !a(198, 20, 0, 0).is_benchmarking());
  // The reserved block covers first numbers from 240 up, but the broadcast address at its very end
  // is left out.
  EXPECT_TRUE(a(240, 0, 0, 0).is_reserved() && !a(255, 255, 255, 255).is_reserved() &&
              !a(239, 0, 0, 0).is_reserved());
  EXPECT_TRUE(a(224, 0, 0, 1).is_multicast() && a(239, 255, 255, 255).is_multicast() &&
              !a(240, 0, 0, 0).is_multicast());
  EXPECT_TRUE(Ipv4Addr::BROADCAST.is_broadcast());
  for (Ipv4Addr d : {a(192, 0, 2, 1), a(198, 51, 100, 1), a(203, 0, 113, 1)})
    EXPECT_TRUE(d.is_documentation());

  EXPECT_TRUE(a(192, 0, 0, 9).is_global());
  EXPECT_TRUE(a(192, 0, 0, 10).is_global());
  EXPECT_TRUE(a(8, 8, 8, 8).is_global());
  EXPECT_TRUE(a(1, 1, 1, 1).is_global());
  for (Ipv4Addr n : {a(192, 0, 0, 8), a(0, 1, 2, 3), a(10, 0, 0, 1), a(100, 64, 0, 1),
                     a(127, 0, 0, 1), a(169, 254, 0, 1), a(192, 0, 2, 1), a(198, 18, 0, 1),
                     a(250, 0, 0, 1), a(255, 255, 255, 255)}) {
    EXPECT_FALSE(n.is_global()) << show(n);
  }
  // The first number of the address is the highest byte of the integer, whatever the machine's
  // byte order: 0x7f is 127.
  EXPECT_EQ(Ipv4Addr::from_bits(0x7f000001), Ipv4Addr::LOCALHOST);
  EXPECT_EQ(Ipv4Addr::LOCALHOST.to_bits(), 0x7f000001u);
  EXPECT_EQ(show(a(1, 2, 3, 4).to_ipv6_compatible()), "::1.2.3.4");
  EXPECT_EQ(show(a(1, 2, 3, 4).to_ipv6_mapped()), "::ffff:1.2.3.4");
}

TEST(Ipv6Classify, Blocks) {
  // Unwraps the parse, so a mistyped literal in this test panics instead of giving some other
  // address.
  auto p = [](const char* s) {
    return Ipv6Addr::from_str(Str::from_utf8_unchecked(s, __builtin_strlen(s))).unwrap();
  };
  EXPECT_TRUE(p("fe80::1").is_unicast_link_local());
  EXPECT_FALSE(p("fe80::1").is_global());
  // Only the first seven bits count, which takes in both fc and fd but not fe.
  EXPECT_TRUE(p("fc00::1").is_unique_local() && p("fdff::1").is_unique_local() &&
              !p("fe00::1").is_unique_local());
  EXPECT_TRUE(p("2001:db8::1").is_documentation());
  EXPECT_TRUE(p("2001:2::1").is_benchmarking());
  EXPECT_TRUE(p("2001:3::1").is_global());
  EXPECT_FALSE(p("2001:2::1").is_global());
  // Apart from the last, these are exceptions inside a 2001: range that is otherwise not global.
  // The list below has their near neighbours: 2001:1::3 follows 2001:1::2, and 2001:30::1 lies
  // just past 2001:2f::1.
  for (const char* g :
       {"2001:1::1", "2001:1::2", "2001:4:112::1", "2001:20::1", "2001:2f::1", "2606:4700::1"}) {
    EXPECT_TRUE(p(g).is_global()) << g;
  }
  for (const char* n : {"::", "::1", "::ffff:8.8.8.8", "64:ff9b:1::1", "100::1", "2001::1",
                        "2001:1::3", "2001:30::1", "2001:db8::1", "fc00::1", "fe80::1"}) {
    EXPECT_FALSE(p(n).is_global()) << n;
  }
  EXPECT_TRUE(p("2606::1").is_unicast_global());
  EXPECT_FALSE(p("ff02::1").is_unicast_global());
  EXPECT_FALSE(p("fe80::1").is_unicast_global());

  // The scope is the low four bits of the second byte. A value without a name, as in ff0f, gives
  // None, and so does an address that doesn't start with ff.
  const std::pair<const char*, const char*> scopes[] = {
      {"ff01::1", "Some(InterfaceLocal)"},
      {"ff02::1", "Some(LinkLocal)"},
      {"ff03::1", "Some(RealmLocal)"},
      {"ff04::1", "Some(AdminLocal)"},
      {"ff05::1", "Some(SiteLocal)"},
      {"ff08::1", "Some(OrganizationLocal)"},
      {"ff0e::1", "Some(Global)"},
      {"ff0f::1", "None"},
      {"fe0e::1", "None"},
  };
  for (auto [addr, scope] : scopes) EXPECT_EQ(debug(p(addr).multicast_scope()), scope) << addr;

  // The mapped form is judged as the IPv6 address it is; it counts as loopback only after
  // to_canonical has turned it into IPv4.
  EXPECT_FALSE(p("::ffff:127.0.0.1").is_loopback());
  EXPECT_TRUE(p("::ffff:127.0.0.1").to_canonical().is_loopback());
  EXPECT_TRUE(IpAddr(p("::ffff:127.0.0.1")).to_canonical().is_ipv4());
  // to_ipv4 also accepts an address whose first six groups are zero, so ::1 becomes 0.0.0.1.
  // to_ipv4_mapped insists on ffff in the sixth group, and to_canonical follows that stricter
  // rule, which keeps ::1 in IPv6.
  EXPECT_EQ(debug(p("::1").to_ipv4()), "Some(0.0.0.1)");
  EXPECT_EQ(debug(p("::1").to_ipv4_mapped()), "None");
  EXPECT_EQ(debug(p("1::1").to_ipv4()), "None");
  EXPECT_EQ(p("::1").to_canonical(), IpAddr(Ipv6Addr::LOCALHOST));
  EXPECT_EQ(Ipv6Addr::from_bits(1), Ipv6Addr::LOCALHOST);
  // The first group lands in the highest 16 bits, so groups 1 to 4 form the upper half.
  EXPECT_EQ(p("1:2:3:4:5:6:7:8").to_bits(), u128(0x0001000200030004) << 64 | 0x0005000600070008);
}

TEST(SocketAddr, AccessorsAndFamilyChange) {
  SocketAddr a = SocketAddr::make(Ipv6Addr::LOCALHOST, 80);
  EXPECT_TRUE(a.is_ipv6());
  SocketAddrV6 v6 = a.as_v6();
  EXPECT_EQ(v6.flowinfo(), 0u);
  EXPECT_EQ(v6.scope_id(), 0u);
  a.set_port(81);
  // The port set just before is carried over into the new family.
  a.set_ip(Ipv4Addr::LOCALHOST);  // the whole value changes family
  EXPECT_TRUE(a.is_ipv4());
  EXPECT_EQ(show(a), "127.0.0.1:81");

  // Non-zero flow information and scope id, so that losing either in set_ip would show.
  SocketAddr b(SocketAddrV6(Ipv6Addr::LOCALHOST, 1, 5, 6));
  b.set_ip(Ipv6Addr::UNSPECIFIED);  // same family: flow information and scope stay
  EXPECT_EQ(b.as_v6().flowinfo(), 5u);
  EXPECT_EQ(b.as_v6().scope_id(), 6u);
}

TEST(SocketAddr, OrderingAgreesWithEquality) {
  const SocketAddrV6 x(Ipv6Addr::LOCALHOST, 80, 0, 1), y(Ipv6Addr::LOCALHOST, 80, 0, 2);
  EXPECT_NE(x, y);
  EXPECT_TRUE(x < y);
  // The lower port wins even though the flow information and scope id are larger.
  EXPECT_TRUE(SocketAddrV6(Ipv6Addr::LOCALHOST, 79, 9, 9) < x);  // the port decides first
  // The family is compared before address and port: the highest IPv4 address with the highest port
  // still sorts below ::1 with port 80.
  EXPECT_TRUE(SocketAddr(SocketAddrV4(Ipv4Addr::BROADCAST, 65535)) < SocketAddr(x));
  EXPECT_TRUE(Ipv4Addr::make(1, 2, 3, 4) < Ipv4Addr::make(1, 2, 3, 5));
  // Groups are compared from the first on, so 1 against 0 settles it before ffff is looked at.
  EXPECT_TRUE(Ipv6Addr::make(1, 0, 0, 0, 0, 0, 0, 0) > Ipv6Addr::make(0, 0xffff, 0, 0, 0, 0, 0, 0));
}

// Equal values written differently hash alike.
TEST(AddrHash, EqualValuesHashAlike) {
  // Both hashes of a pair must come from the same state, since another state may hash equal values
  // differently.
  const quon::std::collections::RandomState s;
  auto same = [&](const auto& a, const auto& b) {
    EXPECT_EQ(a, b);
    EXPECT_EQ(quon::core::hash::hash_one(s, a), quon::core::hash::hash_one(s, b)) << show(a);
  };
  same(Ipv4Addr::from_str("10.0.0.1").unwrap(), Ipv4Addr::from_bits(0x0A000001));
  same(Ipv6Addr::from_str("0:0::1").unwrap(), Ipv6Addr::LOCALHOST);
  same(IpAddr::from_str("::ffff:1.2.3.4").unwrap(),
       IpAddr(Ipv4Addr::make(1, 2, 3, 4).to_ipv6_mapped()));
  same(SocketAddrV4::from_str("1.2.3.4:0080").unwrap(),
       SocketAddrV4(Ipv4Addr::make(1, 2, 3, 4), 80));
  same(SocketAddrV6::from_str("[::1%7]:80").unwrap(), SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 7));
  same(SocketAddr::from_str("[0::1]:80").unwrap(),
       SocketAddr::make(IpAddr(Ipv6Addr::LOCALHOST), 80));
}

// Values one field apart are distinct keys, flow information and scope id
// included; so are the same bits in the other family. Their hashes differ
// too: a hash blind to a field would still keep the keys apart (equality
// does that), only in one bucket.
TEST(AddrHash, OneFieldApartAreDistinctKeys) {
  using quon::std::collections::HashMap;
  const quon::std::collections::RandomState s;
  const Ipv6Addr lo = Ipv6Addr::LOCALHOST;
  // Entry 0 is the base; each later entry changes one field of it: address, port, flow
  // information, scope id.
  const SocketAddrV6 v6[] = {{lo, 80, 0, 0},
                             {Ipv6Addr::UNSPECIFIED, 80, 0, 0},
                             {lo, 81, 0, 0},
                             {lo, 80, 1, 0},
                             {lo, 80, 0, 1}};
  for (int i = 1; i < 5; ++i)
    EXPECT_NE(quon::core::hash::hash_one(s, v6[0]), quon::core::hash::hash_one(s, v6[i]))
        << show(v6[i]);
  HashMap<SocketAddrV6, int> by_v6;
  // insert returns the value it displaced, so None shows that no earlier key was taken for equal.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(by_v6.insert(v6[i], i).is_none()) << show(v6[i]);
  EXPECT_EQ(by_v6.len(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(by_v6.get(v6[i]), Option<const int&>(i)) << show(v6[i]);

  const SocketAddr any[] = {SocketAddrV4(Ipv4Addr::make(0, 0, 0, 1), 80),
                            SocketAddrV4(Ipv4Addr::make(0, 0, 0, 1), 81),
                            SocketAddrV4(Ipv4Addr::make(0, 0, 0, 2), 80),
                            SocketAddrV6(lo, 80, 0, 0), SocketAddrV6(lo, 80, 0, 3)};
  for (int i = 1; i < 5; ++i)
    EXPECT_NE(quon::core::hash::hash_one(s, any[0]), quon::core::hash::hash_one(s, any[i]))
        << show(any[i]);
  HashMap<SocketAddr, int> by_addr;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(by_addr.insert(any[i], i).is_none()) << show(any[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(by_addr.get(any[i]), Option<const int&>(i)) << show(any[i]);

  const IpAddr ips[] = {Ipv4Addr::make(0, 0, 0, 1), lo, Ipv4Addr::make(0, 0, 0, 2),
                        Ipv6Addr::UNSPECIFIED};
  // Both addresses have the numeric value 1, so the hashes can differ only if the family or the
  // address length goes into them.
  EXPECT_NE(quon::core::hash::hash_one(s, ips[0]), quon::core::hash::hash_one(s, ips[1]));
  HashMap<IpAddr, int> by_ip;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(by_ip.insert(ips[i], i).is_none()) << show(ips[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(by_ip.get(ips[i]), Option<const int&>(i)) << show(ips[i]);
}

// The records are the C library's, field by field.
TEST(SocketAddr, CRecordsRoundTrip) {
  // The two bytes of the port differ, so a missing or doubled byte swap changes the number.
  const SocketAddrV4 v4(Ipv4Addr::make(1, 2, 3, 4), 0x1234);
  sockaddr_in c4 = v4.into_c();
  EXPECT_EQ(c4.sin_family, AF_INET);
  EXPECT_EQ(c4.sin_port, htons(0x1234));
  EXPECT_EQ(c4.sin_addr.s_addr, inet_addr("1.2.3.4"));
  EXPECT_EQ(SocketAddrV4::from_c(c4), v4);

  const SocketAddrV6 v6(Ipv6Addr::make(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), 443, 0x12345, 7);
  sockaddr_in6 c6 = v6.into_c();
  EXPECT_EQ(c6.sin6_family, AF_INET6);
  EXPECT_EQ(c6.sin6_port, htons(443));
  // Flow information and scope id are expected as the plain numbers given above, while the port
  // goes through htons.
  EXPECT_EQ(c6.sin6_flowinfo, 0x12345u);
  EXPECT_EQ(c6.sin6_scope_id, 7u);
  in6_addr expect;
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", &expect), 1);
  // in6_addr has no equality operator, so its 16 bytes are compared directly.
  EXPECT_EQ(__builtin_memcmp(&c6.sin6_addr, &expect, 16), 0);
  EXPECT_EQ(SocketAddrV6::from_c(c6), v6);
}

}  // namespace
