#include "quon/core/str/count.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::str::count::count_chars;

namespace {

TEST(CountChars, SmallCases) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("héllo"), 5u);
  EXPECT_EQ(count_chars("😀€é a"), 5u);
}

// 31 bytes take the byte loop, 32 the word-wise count; both agree.
TEST(CountChars, BothSidesOfThe32ByteThreshold) {
  Str thirty_one = "aééééééééééééééé";   // 1 + 15 x 2 bytes
  Str thirty_two = "aaééééééééééééééé";  // 2 + 15 x 2 bytes
  ASSERT_EQ(thirty_one.len(), 31u);
  ASSERT_EQ(thirty_two.len(), 32u);
  EXPECT_EQ(count_chars(thirty_one), 16u);
  EXPECT_EQ(count_chars(thirty_two), 17u);
}

// Random text of every length up to past several 192-word chunks, at every
// alignment, against a plain count of the non-continuation bytes.
TEST(CountChars, RandomTextAtEveryAlignment) {
  std::mt19937 rng(3);
  const char* pieces[] = {"a", "é", "€", "😀", "\x7f", "߿", "𐀀"};
  static u8 buffer[4 * 1024 * 8 + 64];
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    usize target = round < 2000 ? rng() % 200 : rng() % (4 * 1024 * 8);
    // Pure ASCII, pure multi-byte, and mixtures.
    int mode = rng() % 3;
    while (text.size() < target)
      text += mode == 0 ? "a" : pieces[mode == 1 ? 1 + rng() % 6 : rng() % 7];
    usize offset = rng() % 8;
    std::memcpy(buffer + offset, text.data(), text.size());
    usize want = 0;
    for (unsigned char b : text) want += (b & 0xC0) != 0x80;
    ASSERT_EQ(count_chars(Str::from_utf8_unchecked(buffer + offset, text.size())), want)
        << "length " << text.size() << " offset " << offset;
  }
}

}  // namespace
