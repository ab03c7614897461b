// Per-character case mapping: the iterators from both ends, their exact
// lengths, Display and Debug; the property members' ASCII paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quon/core/char_.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace char_ = quon::core::char_;
namespace conv = quon::core::unicode::unicode_data::conversions;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// Collects what is left in an iterator from front to back. It takes the iterator by value, so a
// caller's named one is left as it was.
template <class I>
std::vector<u32> drain(I it) {
  std::vector<u32> out;
  for (Char c : it) out.push_back(c.to_u32());
  return out;
}

TEST(CaseMapping, IteratorsYieldTheMappingFromEitherEnd) {
  struct Case {
    Char c;
    bool upper;
    std::vector<u32> expected;
  };
  // Characters without a mapping, such as '1' and U+0000, yield themselves. U+0000 also shows that
  // a zero code still counts as one character and isn't taken for an unused place. The longer rows
  // expand to two or three characters, for example 'ß' to "SS".
  const Case cases[] = {
      {U'A', false, {'a'}},
      {U'z', true, {'Z'}},
      {U'1', true, {'1'}},
      {U'ß', true, {'S', 'S'}},
      {U'İ', false, {'i', 0x307}},
      {U'ǅ', false, {0x1C6}},  // title case
      {U'ǅ', true, {0x1C4}},
      {U'ﬃ', true, {'F', 'F', 'I'}},
      {U'\u0390', true, {0x399, 0x308, 0x301}},
      {U'Σ', false, {0x3C3}},  // final sigma needs context
      {U'\u0000', true, {0}},
      {U'\U0001E922', true, {0x1E900}},  // Adlam
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c.to_u32());
    std::vector<u32> got = k.upper ? drain(k.c.to_uppercase()) : drain(k.c.to_lowercase());
    EXPECT_EQ(got, k.expected);
    // Built straight from the conversion result, so `len` and `next_back` can be checked apart
    // from the forward pass above.
    char_::CaseMappingIter it(k.upper ? conv::to_upper(k.c) : conv::to_lower(k.c));
    std::vector<u32> back;
    EXPECT_EQ(it.len(), k.expected.size());
    // Characters arrive last to first, so inserting each at the front restores the order of
    // `expected`.
    for (Option<Char> c = it.next_back(); c.is_some(); c = it.next_back())
      back.insert(back.begin(), c.unwrap().to_u32());
    EXPECT_EQ(back, k.expected);
    EXPECT_EQ(it.len(), 0u);
    // Once the back has taken everything, the front must find nothing either; both ends share one
    // remaining range.
    EXPECT_TRUE(it.next().is_none());
  }
}

TEST(CaseMapping, BothEndsMeetInTheMiddle) {
  char_::ToUppercase it = Char(U'ﬃ').to_uppercase();
  EXPECT_EQ(it.next_back().unwrap(), Char('I'));
  EXPECT_EQ(it.len(), 2u);
  EXPECT_EQ(it.next().unwrap(), Char('F'));
  EXPECT_EQ(it.next_back().unwrap(), Char('F'));
  EXPECT_EQ(it.len(), 0u);
  EXPECT_TRUE(it.next_back().is_none());
  EXPECT_TRUE(it.next().is_none());
}

TEST(CaseMapping, DisplayAndDebug) {
  EXPECT_EQ(text(format("{}"_f, Char(U'ß').to_uppercase())), "SS");
  EXPECT_EQ(text(format("[{}]"_f, Char(U'İ').to_lowercase())), "[i\u0307]");
  EXPECT_EQ(text(format("{:?}"_f, Char(U'ß').to_uppercase())), "ToUppercase(Two('S', 'S'))");
  EXPECT_EQ(text(format("{:?}"_f, Char(U'ﬃ').to_uppercase())), "ToUppercase(Three('F', 'F', 'I'))");
  // Debug escapes the combining dot U+0307, which would otherwise attach to the quote before it,
  // while Display above writes it as it is.
  EXPECT_EQ(text(format("{:?}"_f, Char(U'İ').to_lowercase())), "ToLowercase(Two('i', '\\u{307}'))");
  char_::ToLowercase one = Char('Q').to_lowercase();
  EXPECT_EQ(text(format("{:?}"_f, one)), "ToLowercase(One('q'))");
  (void)one.next();
  // Both forms show only what remains, so a used-up iterator prints as Zero and displays as
  // nothing.
  EXPECT_EQ(text(format("{:?}|{}"_f, one, one)), "ToLowercase(Zero)|");
  char_::ToUppercase partly = Char(U'ﬃ').to_uppercase();
  (void)partly.next();
  // One F is gone, so the three-character mapping now reports itself as Two.
  EXPECT_EQ(text(format("{:?} {}"_f, partly, partly)), "ToUppercase(Two('F', 'I')) FI");
}

TEST(CharProperties, AsciiAndBeyond) {
  EXPECT_TRUE(Char('a').is_alphabetic());
  EXPECT_TRUE(Char('Z').is_alphabetic());
  // '@' and '[' are the direct neighbours of 'A' and 'Z', which catches a range check that is off
  // by one.
  EXPECT_FALSE(Char('@').is_alphabetic());
  EXPECT_FALSE(Char('[').is_alphabetic());
  EXPECT_TRUE(Char(U'é').is_alphabetic());
  EXPECT_TRUE(Char('q').is_lowercase());
  EXPECT_FALSE(Char('Q').is_lowercase());
  EXPECT_TRUE(Char(U'ª').is_lowercase());  // Other_Lowercase
  EXPECT_TRUE(Char('Q').is_uppercase());
  EXPECT_FALSE(Char(U'ǅ').is_uppercase());  // title case is neither
  EXPECT_FALSE(Char(U'ǅ').is_lowercase());
  EXPECT_TRUE(Char('7').is_numeric());
  // '/' and ':' stand right before '0' and right after '9'.
  EXPECT_FALSE(Char('/').is_numeric());
  EXPECT_FALSE(Char(':').is_numeric());
  // A decimal digit of another script, a letter-like number and a fraction: numeric means more
  // than the digits 0 to 9.
  EXPECT_TRUE(Char(U'٣').is_numeric());
  EXPECT_TRUE(Char(U'Ⅻ').is_numeric());
  EXPECT_TRUE(Char(U'½').is_numeric());
  EXPECT_TRUE(Char('\t').is_whitespace());
  EXPECT_TRUE(Char('\r').is_whitespace());
  // One past '\r' (0x0D); the next check is one before '\t' (0x09).
  EXPECT_FALSE(Char('\x0E').is_whitespace());
  EXPECT_FALSE(Char('\x08').is_whitespace());
  EXPECT_TRUE(Char(U'\u0085').is_whitespace());
  EXPECT_TRUE(Char(U'\u3000').is_whitespace());
  // The zero width space lacks Unicode's White_Space property in spite of its name.
  EXPECT_FALSE(Char(U'\u200B').is_whitespace());
  EXPECT_TRUE(Char('\x7F').is_control());
  EXPECT_TRUE(Char(U'\u009F').is_control());
  // The no-break space directly follows U+009F, the last control character.
  EXPECT_FALSE(Char(U'\u00A0').is_control());
  EXPECT_FALSE(Char(' ').is_control());
}

}  // namespace
