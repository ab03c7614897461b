#include "quon/core/str/lossy.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quon/core/str/converts.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::str::Utf8Chunk;
using quon::core::str::Utf8Chunks;

namespace {

using Bytes = std::vector<u8>;

Slice<const u8> span(const Bytes& b) { return Slice<const u8>::from_raw_parts(b.data(), b.size()); }
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
Bytes bytes(Slice<const u8> s) { return Bytes(s.begin(), s.end()); }

struct Piece {
  std::string valid;
  Bytes invalid;
  bool operator==(const Piece&) const = default;
};
std::vector<Piece> chunks(const Bytes& input) {
  std::vector<Piece> out;
  for (Utf8Chunk c : Utf8Chunks(span(input))) out.push_back({text(c.valid()), bytes(c.invalid())});
  return out;
}

TEST(Utf8Chunks, SplitsAtEveryMaximalInvalidSequence) {
  struct Case {
    Bytes input;
    std::vector<Piece> want;
  };
  const Case cases[] = {
      {{}, {}},
      {{'a', 'b'}, {{"ab", {}}}},
      // A truncated 3-byte sequence is one invalid part.
      {{'a', 0xF1, 0x80, 0x80, 'b'}, {{"a", {0xF1, 0x80, 0x80}}, {"b", {}}}},
      // Stray continuation bytes are one part each.
      {{'a', 0x80, 0x80, 'b'}, {{"a", {0x80}}, {"", {0x80}}, {"b", {}}}},
      {{0xC0, 0x80}, {{"", {0xC0}}, {"", {0x80}}}},
      // A surrogate: the lead alone is invalid, then two stray bytes.
      {{0xED, 0xA0, 0x80}, {{"", {0xED}}, {"", {0xA0}}, {"", {0x80}}}},
      {{0xF4, 0x90, 0x80, 0x80}, {{"", {0xF4}}, {"", {0x90}}, {"", {0x80}}, {"", {0x80}}}},
      // Input ending inside a sequence.
      {{'x', 0xE2, 0x82}, {{"x", {0xE2, 0x82}}}},
      {{0xF0, 0x9F, 0x98}, {{"", {0xF0, 0x9F, 0x98}}}},
      {{0xE2, 0x82, 0xAC, 0xFF}, {{"\u20AC", {0xFF}}}},
      {{0xFF, 0xFE}, {{"", {0xFF}}, {"", {0xFE}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(chunks(c.input), c.want);
}

TEST(Utf8Chunks, NextEndsAndSourceShrinks) {
  const Bytes input = {'a', 0xFF, 'b'};
  Utf8Chunks it(span(input));
  Option<Utf8Chunk> first = it.next();
  ASSERT_TRUE(first.is_some());
  EXPECT_EQ(text(first.unwrap().valid()), "a");
  EXPECT_EQ(bytes(it.source()), Bytes{'b'});
  ASSERT_TRUE(it.next().is_some());
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next().is_none());
}

// Every chunk agrees with validation of what is left: the valid part is the
// valid prefix, the invalid part is the error length (or the rest, when the
// input ends inside a sequence); and the chunks concatenate to the input.
TEST(Utf8Chunks, AgreesWithValidationOnRandomInput) {
  std::mt19937 rng(7);
  const u8 alphabet[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                         0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    Bytes input(rng() % 12);
    for (u8& b : input) b = alphabet[rng() % sizeof alphabet];
    Bytes joined;
    Slice<const u8> rest = span(input);
    for (Utf8Chunk c : Utf8Chunks(span(input))) {
      auto checked = quon::core::str::from_utf8(rest);
      if (c.invalid().is_empty()) {
        ASSERT_TRUE(checked.is_ok());
      } else {
        ASSERT_TRUE(checked.is_err());
        quon::core::str::Utf8Error e = checked.unwrap_err_unchecked();
        ASSERT_EQ(e.valid_up_to(), c.valid().len());
        ASSERT_EQ(c.invalid().len(),
                  e.error_len().is_some() ? e.error_len().unwrap() : rest.len() - e.valid_up_to());
      }
      joined.insert(joined.end(), c.valid().as_ptr(), c.valid().as_ptr() + c.valid().len());
      joined.insert(joined.end(), c.invalid().begin(), c.invalid().end());
      rest = rest.slice_from(c.valid().len() + c.invalid().len());
    }
    ASSERT_EQ(joined, input);
  }
}

std::string debug_of(const Bytes& input) {
  String s = format("{:?}"_f, Utf8Chunks(span(input)).debug());
  return text(s.as_str());
}

// Valid characters are escaped as in text Debug, with both quotes, the
// backslash and grapheme extenders escaped; invalid bytes as \xHH.
TEST(LossyDebug, QuotesEscapesAndShowsInvalidBytes) {
  struct Case {
    std::string input, want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a\xFF"
       "bc",
       R"("a\xFFbc")"},
      {"tab\t\"q\"'s\\", R"("tab\t\"q\"\'s\\")"},
      {std::string("nul\0", 4), R"("nul\0")"},
      {"\r\n", R"("\r\n")"},
      {"é a\u0301 \u200B \U0001F600", R"("é a\u{301} \u{200b} 😀")"},
      {"a\xF1\x80\x80"
       "b\x80\x0A",
       R"("a\xF1\x80\x80b\x80\n")"},
      {"\xC0\xE2\x82", R"("\xC0\xE2\x82")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(debug_of(Bytes(c.input.begin(), c.input.end())), c.want) << c.want;
}

TEST(LossyDebug, ChunksShowTheirParts) {
  const Bytes input = {'a', 0xFF, 'b'};
  Utf8Chunks it(span(input));
  Option<Utf8Chunk> first = it.next();
  EXPECT_EQ(text(format("{:?}"_f, first.unwrap()).as_str()),
            R"(Utf8Chunk { valid: "a", invalid: [255] })");
  EXPECT_EQ(text(format("{:?}"_f, it).as_str()), R"(Utf8Chunks { source: "b" })");
}

}  // namespace
