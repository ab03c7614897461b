// Trimming and splitting at Unicode white space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {

// Copies by length, giving gtest a type it can compare and print.
std::string s(Str t) { return std::string(t.as_chars(), t.len()); }

TEST(StrWhitespace, Trim) {
  struct Case {
    Str text, both, start, end;
  };
  // U+0080 is here because its UTF-8 form starts with the same byte as the white space U+0085 and
  // U+00A0, so a match on that byte alone would trim it.
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n\r\x0B\x0C", "", "", ""},
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\u3000\u0085x\u00A0\u2029", "x", "x\u00A0\u2029", "\u3000\u0085x"},
      {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},  // not white space
      {"\u1680é\u1680", "é", "é\u1680", "\u1680é"},
      {"\u0080x", "\u0080x", "\u0080x", "\u0080x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(s(k.text));
    EXPECT_EQ(s(k.text.trim()), s(k.both));
    EXPECT_EQ(s(k.text.trim_start()), s(k.start));
    EXPECT_EQ(s(k.text.trim_end()), s(k.end));
  }
  // The result is a view of the same bytes.
  Str t = "  ab ";
  // Two leading spaces are dropped, so the view starts two bytes further on.
  EXPECT_EQ(t.trim().as_ptr(), t.as_ptr() + 2);
}

TEST(StrWhitespace, SplitWhitespaceFromEitherEnd) {
  struct Case {
    Str text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \u3000 ", {}},
      {"a", {"a"}},
      {" a  b\n", {"a", "b"}},
      {"héllo\u2003wörld\u00A0!", {"héllo", "wörld", "!"}},
      {"x\u200By z", {"x\u200By", "z"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(s(k.text));
    std::vector<std::string> forward, backward;
    for (Str w : k.text.split_whitespace()) forward.push_back(s(w));
    EXPECT_EQ(forward, k.words);
    // The backward pass needs a fresh iterator. It yields the last word first, so each word is
    // inserted at the front to restore text order before comparing.
    auto it = k.text.split_whitespace();
    for (Option<Str> w = it.next_back(); w.is_some(); w = it.next_back())
      backward.insert(backward.begin(), s(w.unwrap()));
    EXPECT_EQ(backward, k.words);
  }
  auto it = Str(" one two  three ").split_whitespace();
  EXPECT_EQ(s(it.next().unwrap()), "one");
  EXPECT_EQ(s(it.next_back().unwrap()), "three");
  // Taking a word from either end leaves its neighbouring white space in place: one space remains
  // before "two" and both remain after it.
  EXPECT_EQ(s(it.remainder()), " two  ");
  EXPECT_EQ(s(it.next_back().unwrap()), "two");
  // Just white space is left now, so both ends must report none rather than an empty word.
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
}

}  // namespace
