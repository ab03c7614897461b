/*
 * Checks how a text is decoded into characters from the front, from the back and from both ends at
 * once. Expected values are code points and byte offsets written out by hand, or the list of code
 * points from which the text was encoded. One shared helper collects the code points of a forward
 * walk.
 */
#include "quon/core/str/iter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {

std::vector<u32> codes_of(Str s) {
  std::vector<u32> out;
  for (Char c : s.chars()) out.push_back(c.to_u32());
  return out;
}

TEST(Chars, FrontBackAndRest) {
  Str s = "aé€😀";
  EXPECT_EQ(codes_of(s), (std::vector<u32>{'a', 0xE9, 0x20AC, 0x1F600}));
  auto it = s.chars();
  EXPECT_EQ(it.count(), 4u);
  EXPECT_EQ(it.next(), Option<Char>(Some(Char(U'a'))));
  EXPECT_EQ(it.next_back(), Option<Char>(Some(Char(U'😀'))));
  EXPECT_EQ(it.as_str(), Str("é€"));
  EXPECT_EQ(it.next_back(), Option<Char>(Some(Char(U'€'))));
  // Both ends have now met: the character left between them is returned once, and after that each
  // end reports none.
  EXPECT_EQ(it.next(), Option<Char>(Some(Char(U'é'))));
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
  EXPECT_TRUE(Str("").chars().next().is_none());
}

TEST(CharIndices, OffsetsFromBothEnds) {
  Str s = "hé😀!";
  std::vector<std::pair<usize, u32>> seen;
  for (auto [offset, c] : s.char_indices()) seen.emplace_back(offset, c.to_u32());
  EXPECT_EQ(seen,
            (std::vector<std::pair<usize, u32>>{{0, 'h'}, {1, 0xE9}, {3, 0x1F600}, {7, '!'}}));
  auto it = s.char_indices();
  using Item = quon::core::str::iter::CharIndices::Item;
  EXPECT_EQ(it.next_back(), Option<Item>(Some(Item{7, Char('!')})));
  EXPECT_EQ(it.next_back(), Option<Item>(Some(Item{3, Char(U'😀')})));
  EXPECT_EQ(it.next(), Option<Item>(Some(Item{0, Char('h')})));
  // The offset is that of the next character from the front, and 'h' takes one byte.
  EXPECT_EQ(it.offset(), 1u);
}

// Decoding every scalar value's encoding gives it back, forwards and
// backwards; the boundaries are exactly the starts of the encodings.
TEST(Chars, RoundTripsEveryScalarValue) {
  std::vector<u8> bytes;
  std::vector<u32> want;
  // Steps by 1 up to 0x11000, which covers the one- to three-byte characters and the first 4096 of
  // four bytes, then samples each 61st value.
  for (u32 c = 0; c <= 0x10FFFF; c += (c < 0x11000 ? 1 : 61)) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    u8 enc[4];
    usize n = Char::from_u32_unchecked(c).encode_utf8_raw(enc);
    ASSERT_EQ(n, Char::from_u32_unchecked(c).len_utf8());
    bytes.insert(bytes.end(), enc, enc + n);
    want.push_back(c);
  }
  Str s = Str::from_utf8_unchecked(bytes.data(), bytes.size());
  ASSERT_EQ(codes_of(s), want);
  std::vector<u32> backwards;
  auto it = s.chars();
  for (Option<Char> c = it.next_back(); c.is_some(); c = it.next_back())
    backwards.push_back(c.unwrap().to_u32());
  ASSERT_EQ(backwards, std::vector<u32>(want.rbegin(), want.rend()));
  usize boundaries = 0;
  for (usize i = 0; i <= s.len(); ++i) boundaries += s.is_char_boundary(i);
  // The end of the text is a boundary too, hence one more than the number of characters.
  EXPECT_EQ(boundaries, want.size() + 1);
  EXPECT_FALSE(s.is_char_boundary(s.len() + 1));
}

}  // namespace
