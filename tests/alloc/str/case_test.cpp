// Text case conversion: the final-sigma rule, the ASCII block path,
// lengthening mappings, one allocation, and agreement with ICU (Unicode
// 15.0 in ICU 72) on random text.
// test-libraries: ICU::uc
#include <gtest/gtest.h>
#include <unicode/ucasemap.h>

#include <random>
#include <string>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
Str view(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }

TEST(StrCase, FinalSigma) {
  struct Case {
    Str input;
    const char* lower;
  };
  const Case cases[] = {
      {"ΣΑΣ", "σας"},
      {"Σ", "σ"},      // nothing cased before it
      {"AΣ.", "aς."},  // the full stop is not cased
      {"AΣb", "aσb"},
      {"AΣ'", "aς'"},  // an apostrophe is case-ignorable, and nothing follows
      {"A'Σ", "a'ς"},  // skipped before it too
      {"A'Σ'b", "a'σ'b"},
      {"A\u0301Σ \u0301Σ", "a\u0301ς \u0301σ"},  // a combining mark is ignorable; a space is not
      {".Σ", ".σ"},
      {"ΌΣΟΣ ΣΑΣ", "όσος σας"},
      // after a 16-byte ASCII block: the look-back crosses it
      {"ABCDEFGHIJKLMNOPΣ", "abcdefghijklmnopς"},
      {"0123456789012345Σ", "0123456789012345σ"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefΣ!", "abcdefghijklmnopqrstuvwxyzabcdefς!"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(text(k.input.to_lowercase()), k.lower)
        << std::string(k.input.as_chars(), k.input.len());
  }
  EXPECT_EQ(text(Str("ΣΑΣ").to_uppercase()), "ΣΑΣ");
  EXPECT_EQ(text(Str("σας").to_uppercase()), "ΣΑΣ");
}

TEST(StrCase, MappingsAndBlocks) {
  struct Case {
    Str input;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Hello, World! 09@[`{", "hello, world! 09@[`{", "HELLO, WORLD! 09@[`{"},
      {"ABCDEFGHIJKLMNOPÉ", "abcdefghijklmnopé", "ABCDEFGHIJKLMNOPÉ"},
      {"abcdefghijklmnopqrstuvwxyz@[`{ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "abcdefghijklmnopqrstuvwxyz@[`{abcdefghijklmnopqrstuvwxyz",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"straße", "straße", "STRASSE"},
      {"İstanbul", "i\u0307stanbul", "İSTANBUL"},
      {"ǅ", "ǆ", "Ǆ"},
      {"ﬃ", "ﬃ", "FFI"},
      {"\u0390", "\u0390", "\u0399\u0308\u0301"},
      {"ȺȺȺ", "ⱥⱥⱥ", "ȺȺȺ"},  // 2-byte characters lowercase to 3-byte ones
      {"𐐀𐐨", "𐐨𐐨", "𐐀𐐀"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.input.as_chars(), k.input.len()));
    String lower = k.input.to_lowercase();
    String upper = k.input.to_uppercase();
    EXPECT_EQ(text(lower), k.lower);
    EXPECT_EQ(text(upper), k.upper);
    EXPECT_GE(lower.capacity(), k.input.len());
  }
}

TEST(StrCase, AllocatesOnceUnlessTheTextGrows) {
  Str ascii = "The Quick Brown Fox Jumps Over The Lazy Dog, 0123456789 times.";
  test_allocator::reset();
  {
    String lower = ascii.to_lowercase();
    EXPECT_EQ(test_allocator::allocations, 1u);
    EXPECT_EQ(lower.capacity(), ascii.len());
    String upper = Str("ÀÉÎõü").to_uppercase();
    EXPECT_EQ(test_allocator::allocations, 2u);
    EXPECT_EQ(text(upper), "ÀÉÎÕÜ");
  }
  test_allocator::reset();
  {
    String empty = Str("").to_lowercase();
    EXPECT_EQ(test_allocator::allocations, 0u);
    EXPECT_TRUE(empty.is_empty());
  }
  // Mappings that lengthen the text grow the buffer past its first capacity.
  struct Growing {
    Str input;
    bool upper;
    const char* expected;
  };
  const Growing growing[] = {
      {"ŉŉŉŉ", true, "ʼNʼNʼNʼN"},
      {"\u0390", true, "\u0399\u0308\u0301"},
      {"ȺȺȺ", false, "ⱥⱥⱥ"},
      {"ABCDEFGHIJKLMNOPﬃ", true, "ABCDEFGHIJKLMNOPFFI"},  // same length: no growth
  };
  for (const Growing& g : growing) {
    test_allocator::reset();
    String out = g.upper ? g.input.to_uppercase() : g.input.to_lowercase();
    EXPECT_EQ(text(out), g.expected);
    EXPECT_EQ(test_allocator::allocations > 1, out.len() > g.input.len()) << g.expected;
  }
}

std::string icu(const std::string& input, bool upper) {
  UErrorCode err = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &err);
  EXPECT_TRUE(U_SUCCESS(err));
  std::string out(input.size() * 3 + 16, '\0');
  auto convert = upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower;
  int32_t n = convert(map, out.data(), static_cast<int32_t>(out.size()), input.data(),
                      static_cast<int32_t>(input.size()), &err);
  EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
  ucasemap_close(map);
  out.resize(n);
  return out;
}

void append_utf8(std::string& s, u32 c) {
  u8 buf[4];
  usize n = Char::from_u32_unchecked(c).encode_utf8_raw(buf);
  s.append(reinterpret_cast<char*>(buf), n);
}

TEST(StrCase, AgreesWithIcuOnRandomText) {
  // Characters that exercise the rules: ASCII, sigma and its context
  // (letters, marks, apostrophes, spaces), lengthening mappings, and
  // scripts from every plane with cases.
  const u32 interesting[] = {'A',     'z',    ' ',    '.',    '\'',   0x3A3,   0x3C3,
                             0x391,   0x301,  0x345,  0xAD,   0xDF,   0x130,   0x131,
                             0x149,   0x1C5,  0x390,  0xFB03, 0x23A,  0x10400, 0x10428,
                             0x1E900, 0x13A0, 0xAB70, 0x10D0, 0x1C90, 0x2C00,  0x1F88};
  std::mt19937_64 rng(16);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    // Sometimes a long ASCII run first, so that blocks are converted.
    if (rng() % 3 == 0)
      for (int i = rng() % 40; i > 0; --i) input.push_back(static_cast<char>(0x20 + rng() % 0x5F));
    for (int i = rng() % 12; i > 0; --i) {
      u32 c;
      switch (rng() % 4) {
        case 0: c = interesting[rng() % std::size(interesting)]; break;
        case 1: c = 0x20 + rng() % 0x5F; break;
        case 2: c = 0x80 + rng() % 0x2F80; break;  // the alphabets of the first planes
        default:
          do c = rng() % 0x110000;
          while (c >= 0xD800 && c <= 0xDFFF);
      }
      append_utf8(input, c);
    }
    Str in = view(input);
    ASSERT_EQ(text(in.to_lowercase()), icu(input, false)) << input;
    ASSERT_EQ(text(in.to_uppercase()), icu(input, true)) << input;
  }
}

}  // namespace
