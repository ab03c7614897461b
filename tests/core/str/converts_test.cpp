#include "quon/core/str/converts.hpp"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::StrMut;
using quon::core::str::from_utf8;
using quon::core::str::from_utf8_mut;
using quon::core::str::Utf8Error;

namespace {

using Bytes = std::vector<u8>;

// What validation says: `valid_up_to` = the length when valid.
struct Verdict {
  bool ok;
  usize valid_up_to;
  std::optional<u8> error_len;
  bool operator==(const Verdict&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Verdict& v) {
  os << (v.ok ? "ok" : "err") << " up_to=" << v.valid_up_to << " len=";
  return v.error_len ? os << int(*v.error_len) : os << "none";
}

Verdict check(const u8* p, usize n) {
  auto r = from_utf8(Slice<const u8>::from_raw_parts(p, n));
  if (r.is_ok()) {
    EXPECT_EQ(r.unwrap_unchecked().as_ptr(), p);
    EXPECT_EQ(r.unwrap_unchecked().len(), n);
    return {true, n, std::nullopt};
  }
  Utf8Error e = r.unwrap_err_unchecked();
  std::optional<u8> len;
  if (e.error_len().is_some()) len = e.error_len().unwrap();
  return {false, e.valid_up_to(), len};
}
Verdict check(const Bytes& b) { return check(b.data(), b.size()); }

// An independent validator: the table of well-formed byte sequences of the
// Unicode standard. Each row is a lead range and the ranges its following
// bytes must lie in; the error length is the number of bytes that matched
// before the failing one (at least the lead).
struct Range {
  u8 lo, hi;
};
struct Row {
  Range lead;
  int tail_count;
  Range tail[3];
};
constexpr Row WELL_FORMED[] = {
    {{0x00, 0x7F}, 0, {}},
    {{0xC2, 0xDF}, 1, {{0x80, 0xBF}}},
    {{0xE0, 0xE0}, 2, {{0xA0, 0xBF}, {0x80, 0xBF}}},
    {{0xE1, 0xEC}, 2, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xED, 0xED}, 2, {{0x80, 0x9F}, {0x80, 0xBF}}},
    {{0xEE, 0xEF}, 2, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF0, 0xF0}, 3, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF1, 0xF3}, 3, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF4, 0xF4}, 3, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};
Verdict reference(const Bytes& b) {
  usize i = 0;
  while (i < b.size()) {
    const Row* row = nullptr;
    for (const Row& r : WELL_FORMED)
      if (b[i] >= r.lead.lo && b[i] <= r.lead.hi) row = &r;
    if (row == nullptr) return {false, i, 1};
    for (int k = 0; k < row->tail_count; ++k) {
      usize at = i + 1 + k;
      if (at >= b.size()) return {false, i, std::nullopt};
      if (b[at] < row->tail[k].lo || b[at] > row->tail[k].hi) return {false, i, u8(k + 1)};
    }
    i += 1 + row->tail_count;
  }
  return {true, b.size(), std::nullopt};
}

// The C library's decoder under C.UTF-8, for validity and the valid prefix.
// glibc decodes values above U+10FFFF (and 5- and 6-byte forms), so those
// count as invalid here.
std::pair<bool, usize> libc_valid_prefix(const Bytes& b) {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  EXPECT_NE(utf8, locale_t(nullptr));
  locale_t old = uselocale(utf8);
  usize i = 0;
  bool ok = true;
  while (i < b.size()) {
    mbstate_t st{};
    wchar_t w;
    size_t r = mbrtowc(&w, reinterpret_cast<const char*>(b.data() + i), b.size() - i, &st);
    if (r == size_t(-1) || r == size_t(-2) || u32(w) > 0x10FFFF) {
      ok = false;
      break;
    }
    i += r == 0 ? 1 : r;
  }
  uselocale(old);
  return {ok, i};
}

TEST(FromUtf8, EdgeCases) {
  struct Case {
    Bytes input;
    Verdict want;
  };
  const Case cases[] = {
      {{}, {true, 0, {}}},
      {{'a', 0x00, 0x7F}, {true, 3, {}}},
      {{0xC0, 0x80}, {false, 0, 1}},              // overlong NUL
      {{0xED, 0xA0, 0x80}, {false, 0, 1}},        // surrogate
      {{0xF4, 0x90, 0x80, 0x80}, {false, 0, 1}},  // above U+10FFFF
      {{0xE2, 0x82}, {false, 0, {}}},             // ends inside a sequence
      {{0x61, 0xE2, 0x82, 0x41}, {false, 1, 2}},
      {{0xF0, 0x9F, 0x98, 'x'}, {false, 0, 3}},
      {{0xF0, 0x9F, 0x98}, {false, 0, {}}},
      {{0xF5, 0x80}, {false, 0, 1}},
      {{0x80}, {false, 0, 1}},
      {{0xC2}, {false, 0, {}}},
      {{0xE0, 0x9F, 0xBF}, {false, 0, 1}},                    // overlong three-byte
      {{0xF0, 0x8F, 0xBF, 0xBF}, {false, 0, 1}},              // overlong four-byte
      {{0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}, {true, 6, {}}},  // U+D7FF, U+E000
      {{0xF4, 0x8F, 0xBF, 0xBF}, {true, 4, {}}},              // U+10FFFF
  };
  for (const Case& c : cases)
    EXPECT_EQ(check(c.input), c.want) << ::testing::PrintToString(c.input);
}

// Every lead byte with every second byte, completed by continuation bytes,
// by ASCII, or cut off: all the boundaries of the width table and of the
// second-byte ranges.
TEST(FromUtf8, EveryTwoBytePrefixMatchesTheReference) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (const Bytes& tail : {Bytes{}, Bytes{0x80, 0xBF}, Bytes{0xBF, 'z'}, Bytes{'z'}}) {
        Bytes input = {u8(lead), u8(second)};
        input.insert(input.end(), tail.begin(), tail.end());
        Verdict got = check(input);
        ASSERT_EQ(got, reference(input)) << ::testing::PrintToString(input);
        // The compile-time check of literals agrees.
        ASSERT_EQ(quon::core::str::is_valid_utf8(reinterpret_cast<const char*>(input.data()),
                                                 input.size()),
                  got.ok);
        auto [ok, prefix] = libc_valid_prefix(input);
        ASSERT_EQ(got.ok, ok) << ::testing::PrintToString(input);
        ASSERT_EQ(got.valid_up_to, prefix) << ::testing::PrintToString(input);
      }
    }
  }
}

// Random mixtures of valid characters (near every encoding boundary), bytes
// at the edges of the valid ranges, and ASCII runs long enough for the
// word-at-a-time skip, placed at every alignment.
TEST(FromUtf8, RandomTextMatchesTheReferenceAndTheCLibrary) {
  std::mt19937_64 rng(42);
  const u32 boundary_chars[] = {0x0,     0x7F,    0x80,    0x7FF,    0x800,   0xFFF,  0x1000,
                                0xCFFF,  0xD000,  0xD7FF,  0xE000,   0xFFFD,  0xFFFF, 0x10000,
                                0x3FFFF, 0x40000, 0xFFFFF, 0x100000, 0x10FFFF};
  const u8 edge_bytes[] = {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                           0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                           0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF};
  alignas(16) u8 buffer[600];
  for (int round = 0; round < 30000; ++round) {
    Bytes input;
    usize pieces = rng() % 12;
    for (usize p = 0; p < pieces; ++p) {
      switch (rng() % 5) {
        case 0: {  // a valid character
          u32 c =
              rng() % 3 ? boundary_chars[rng() % std::size(boundary_chars)] : u32(rng() % 0x110000);
          if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
          u8 enc[4];
          usize n = Char::from_u32_unchecked(c).encode_utf8_raw(enc);
          input.insert(input.end(), enc, enc + n);
          break;
        }
        case 1: input.push_back(edge_bytes[rng() % std::size(edge_bytes)]); break;
        case 2: input.push_back(u8(rng())); break;
        default: input.insert(input.end(), rng() % 40, u8('a' + rng() % 26)); break;
      }
    }
    if (rng() % 8 == 0 && !input.empty()) input.pop_back();  // cut a sequence short
    if (input.size() + 16 > sizeof buffer) continue;
    usize offset = rng() % 16;
    if (!input.empty()) std::memcpy(buffer + offset, input.data(), input.size());
    Verdict got = check(buffer + offset, input.size());
    ASSERT_EQ(got, reference(input)) << ::testing::PrintToString(input);
    auto [ok, prefix] = libc_valid_prefix(input);
    ASSERT_EQ(got.ok, ok) << ::testing::PrintToString(input);
    ASSERT_EQ(got.valid_up_to, prefix) << ::testing::PrintToString(input);
  }
}

// Long texts take 64-byte vector blocks. Each kind of error is placed at
// every offset of a mixed text (so it falls in a block, across two blocks, in
// a block after ASCII and in the tail), and random single-byte corruptions
// of long valid texts are checked too, all against the reference.
TEST(FromUtf8, LongTextsFindEveryKindOfErrorAtEveryOffset) {
  const char* units[] = {"a",
                         "\xC3\xA9",
                         "\xE2\x82\xAC",
                         "\xF0\x9F\x98\x80",
                         "\xED\x9F\xBF",
                         "\xEF\xBF\xBF",
                         "\xF4\x8F\xBF\xBF",
                         "0123456789abcdef"};
  const Bytes errors[] = {
      {0x80},                    // stray continuation
      {0xC3, 0xA9, 0xA9},        // one continuation too many
      {0xC0, 0x80},              // overlong two-byte
      {0xC1, 0xBF},              // overlong two-byte
      {0xE0, 0x9F, 0x80},        // overlong three-byte
      {0xED, 0xA0, 0x80},        // surrogate
      {0xF0, 0x8F, 0x80, 0x80},  // overlong four-byte
      {0xF4, 0x90, 0x80, 0x80},  // above U+10FFFF
      {0xF5, 0x80, 0x80, 0x80},  // lead byte out of range
      {0xFF},
      {0xE2, 0x82},        // cut short by what follows
      {0xF0, 0x9F, 0x98},  // cut short by what follows
      {0xC3},              // cut short by what follows
      {0xC3, 0xC3, 0xA9},  // a lead where a continuation belongs
  };
  std::mt19937_64 rng(9);
  Bytes text;
  while (text.size() < 300) {
    const char* u = units[rng() % std::size(units)];
    text.insert(text.end(), u, u + std::strlen(u));
  }
  std::vector<usize> boundaries;
  for (usize i = 0; i <= text.size(); ++i)
    if (i == text.size() || (text[i] & 0xC0) != 0x80) boundaries.push_back(i);
  Bytes ascii(300, 'x');
  alignas(64) u8 buffer[512];
  for (const Bytes* base : {&text, &ascii}) {
    for (const Bytes& error : errors) {
      for (usize at = 0; at <= base->size(); ++at) {
        if (base == &text && !std::binary_search(boundaries.begin(), boundaries.end(), at))
          continue;
        Bytes input(base->begin(), base->begin() + at);
        input.insert(input.end(), error.begin(), error.end());
        input.insert(input.end(), base->begin() + at, base->end());
        usize offset = at % 32;
        std::memcpy(buffer + offset, input.data(), input.size());
        ASSERT_EQ(check(buffer + offset, input.size()), reference(input))
            << "at " << at << " " << ::testing::PrintToString(error);
        // The same error with the text ending right after it.
        input.resize(at + error.size());
        ASSERT_EQ(check(input), reference(input)) << "at " << at << " at the end";
      }
    }
  }
  for (int round = 0; round < 20000; ++round) {
    Bytes input(text.begin(), text.begin() + static_cast<isize>(64 + rng() % (text.size() - 63)));
    input[rng() % input.size()] = u8(rng());
    if (rng() % 2) input[rng() % input.size()] = u8(0x80 + rng() % 0x80);
    usize offset = rng() % 64;
    std::memcpy(buffer + offset, input.data(), input.size());
    ASSERT_EQ(check(buffer + offset, input.size()), reference(input))
        << ::testing::PrintToString(input);
  }
  EXPECT_TRUE(check(text).ok);
}

// An error anywhere in or after an aligned ASCII block is found at its index.
TEST(FromUtf8, FindsTheErrorAtEveryPositionOfAnAsciiRun) {
  alignas(16) u8 buffer[96];
  for (usize offset = 0; offset < 8; ++offset) {
    for (usize len = 1; len + offset <= 80; ++len) {
      for (usize bad = 0; bad < len; ++bad) {
        std::memset(buffer + offset, 'a', len);
        buffer[offset + bad] = 0xFF;
        ASSERT_EQ(check(buffer + offset, len), (Verdict{false, bad, 1}))
            << "offset " << offset << " len " << len << " bad " << bad;
      }
      std::memset(buffer + offset, 'a', len);
      ASSERT_TRUE(check(buffer + offset, len).ok);
    }
  }
}

TEST(FromUtf8Mut, ValidatesAndChangesInPlace) {
  u8 text[] = {'a', 0xC3, 0xA9, 'z'};
  auto r = from_utf8_mut(Slice<u8>(text));
  ASSERT_TRUE(r.is_ok());
  StrMut s = r.unwrap_unchecked();
  s.make_ascii_uppercase();
  EXPECT_EQ(s.as_str(), Str("AéZ"));
  s.make_ascii_lowercase();
  EXPECT_EQ(Str(s), Str("aéz"));

  u8 bad[] = {'a', 0xE2, 0x82};
  auto e = from_utf8_mut(Slice<u8>(bad));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.unwrap_err_unchecked(), Utf8Error(1, None));
}

std::string shown(quon::core::fmt::Arguments args) {
  String s = format(args);
  return std::string(s.as_str().as_chars(), s.len());
}

TEST(Utf8Error, DisplayIgnoresWidthAndDescribesItself) {
  Utf8Error invalid(3, Some(u8{2}));
  Utf8Error incomplete(0, None);
  EXPECT_EQ(shown(format_args("{}"_f, invalid)), "invalid utf-8 sequence of 2 bytes from index 3");
  EXPECT_EQ(shown(format_args("{:>60}"_f, incomplete)),
            "incomplete utf-8 byte sequence from index 0");
  EXPECT_EQ(invalid.description(), Str("invalid utf-8: corrupt contents"));
  EXPECT_EQ(invalid.valid_up_to(), 3u);
  EXPECT_EQ(invalid.error_len(), Option<u8>(Some(u8{2})));
}

}  // namespace
