/*
 * Runs text search and what is built on it (match lists, splitting, trimming, stripping) beside a
 * reference and compares the two. The inputs are hand-written cases, random texts and texts built
 * to make candidates fail late. Expected values are literals or come from std::string_view, memmem
 * and small reference functions that turn match starts into pieces. Results are first copied into
 * strings, positions and optionals, so that both sides have the same type. Other tests drive the
 * searchers step by step from either end and check the spans and the state left behind. The random
 * engines have fixed seeds, so a failure repeats.
 */
#include "quon/core/str/pattern.hpp"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/slice/guarded_memory.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace pattern = quon::core::str::pattern;
using pattern::SearchStep;
using pattern::Span;

namespace {

// Borrows the bytes without a copy, so the text behind it must outlive the view.
std::string_view sv(Str s) { return {s.as_chars(), s.len()}; }
// Safety: callers pass valid UTF-8 only.
Str str(std::string_view s) { return Str::from_utf8_unchecked(s.data(), s.size()); }
// For bytes at a given address, such as those placed against a guard page. The same precondition
// holds: the bytes must be valid UTF-8.
Str str(const unsigned char* p, size_t n) { return Str::from_utf8_unchecked(p, n); }

// Takes the iterator by value and copies each piece into its own string, so the result no longer
// depends on the haystack and compares directly with the reference lists.
template <class I>
std::vector<std::string> drain(I it) {
  std::vector<std::string> out;
  for (Str piece : it) out.emplace_back(sv(piece));
  return out;
}

// Keeps the byte offset of each match and drops the matched text; the order is the one in which
// the iterator yields them, so reverse iterators give falling offsets.
template <class I>
std::vector<size_t> indices(I it) {
  std::vector<size_t> out;
  for (pattern::MatchIndex m : it) out.push_back(m.index);
  return out;
}

// The two overloads bring both ways of saying "not found", None here and npos below, to nullopt,
// so one ASSERT_EQ compares a search with its library counterpart.
std::optional<size_t> opt(Option<usize> o) {
  if (o.is_none()) return std::nullopt;
  return o.unwrap();
}
std::optional<size_t> opt(size_t pos) {
  if (pos == std::string_view::npos) return std::nullopt;
  return pos;
}

// A byte of the form 10xxxxxx continues a character, so no boundary lies before it. In "é", C3 A9,
// index 1 gives A9 & C0 = 80 and is rejected, while 0 and 2 are boundaries. Both ends count even
// in an empty text, and an index past the end does not.
bool is_boundary(std::string_view s, size_t i) {
  return i == 0 || i == s.size() ||
         (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80);
}

// Starts of the non-overlapping matches from the front; the empty needle
// matches at every character boundary.
std::vector<size_t> forward_matches(std::string_view hay, std::string_view needle) {
  std::vector<size_t> out;
  if (needle.empty()) {
    // The bound is inclusive because the end of the text is a match as well; an empty haystack
    // gives the single start 0.
    for (size_t i = 0; i <= hay.size(); ++i)
      if (is_boundary(hay, i)) out.push_back(i);
    return out;
  }
  // The search resumes behind the whole match, not one byte further on, so "aa" in "aaaaa" gives 0
  // and 2 and skips the overlapping start at 1.
  for (size_t i = hay.find(needle); i != std::string_view::npos;
       i = hay.find(needle, i + needle.size()))
    out.push_back(i);
  return out;
}

// The same from the back, in the order found.
std::vector<size_t> backward_matches(std::string_view hay, std::string_view needle) {
  std::vector<size_t> out;
  if (needle.empty()) {
    // Starts one above the end and decrements inside the test, so the body sees hay.size() down to
    // 0 and the unsigned index is never used after it wraps.
    for (size_t i = hay.size() + 1; i-- > 0;)
      if (is_boundary(hay, i)) out.push_back(i);
    return out;
  }
  // Bytes from limit on belong to matches already taken. For "aa" in "aaaaa" the limit goes 5, 3,
  // 1 and the starts are 3 and 1, which differ from the forward answer 0 and 2.
  size_t limit = hay.size();
  while (limit >= needle.size()) {
    size_t i = hay.substr(0, limit).rfind(needle);
    if (i == std::string_view::npos) break;
    out.push_back(i);
    limit = i;
  }
  return out;
}

// Rebuilds what a split must return from the match starts, in rising order, and the needle length
// n. There is one more piece than there are matches: "a,b," with starts 1 and 3 and n = 1 gives
// "a", "b" and a final empty piece.
std::vector<std::string> pieces_between(std::string_view hay, const std::vector<size_t>& starts,
                                        size_t n) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t s : starts) {
    out.emplace_back(hay.substr(from, s - from));
    from = s + n;
  }
  out.emplace_back(hay.substr(from));
  return out;
}

// The mirror image for starts in falling order. Each piece runs from the end of a match to the
// start of the one found before it: "a,b," with starts 3 and 1 gives "", "b", "a".
std::vector<std::string> pieces_from_back(std::string_view hay, const std::vector<size_t>& starts,
                                          size_t n) {
  std::vector<std::string> out;
  size_t to = hay.size();
  for (size_t s : starts) {
    out.emplace_back(hay.substr(s + n, to - s - n));
    to = s;
  }
  out.emplace_back(hay.substr(0, to));
  return out;
}

// The length counts entries of the alphabet, not bytes. Appending whole characters keeps the text
// valid UTF-8, which the unchecked conversion to Str relies on.
std::string random_text(std::mt19937_64& rng, const std::vector<std::string>& alphabet,
                        size_t chars) {
  std::string s;
  for (size_t i = 0; i < chars; ++i) s += alphabet[rng() % alphabet.size()];
  return s;
}

// Characters whose encodings share bytes: 'ā' C4 81, 'Ł' C5 81, 'ꁁ' EA 81 81,
// '😀' F0 9F 98 80, 'é' C3 A9.
const std::vector<std::string> MIXED = {
    "a", "b", "\xC4\x81", "\xC5\x81", "\xEA\x81\x81", "\xF0\x9F\x98\x80", "\xC3\xA9"};

// The plain Two-Way search: match starts from the stepping protocol, which
// never takes the vector filter.
std::vector<size_t> two_way_matches(Str hay, Str needle) {
  std::vector<size_t> out;
  pattern::StrSearcher s(hay, needle);
  // A needle that is not empty makes the searcher report rejected stretches between the matches as
  // well; these are passed over, and only match starts are kept.
  for (SearchStep step = s.next(); step.kind != SearchStep::Kind::Done; step = s.next())
    if (step.kind == SearchStep::Kind::Match) out.push_back(step.start);
  return out;
}

// Every text operation on a text needle, against the C++ and C libraries and
// the plain Two-Way search.
void check_str_pattern(std::string_view hay, std::string_view needle) {
  Str h = str(hay), n = str(needle);
  SCOPED_TRACE(testing::Message() << "haystack \"" << hay << "\" needle \"" << needle << "\"");
  ASSERT_EQ(opt(h.find(n)), opt(hay.find(needle)));
  ASSERT_EQ(opt(h.rfind(n)), opt(hay.rfind(needle)));
  // An empty needle counts as contained in any haystack, so it is settled here without asking
  // memmem.
  bool in_libc =
      needle.empty() || memmem(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr;
  ASSERT_EQ(h.contains(n), in_libc);
  ASSERT_EQ(h.starts_with(n), hay.starts_with(needle));
  ASSERT_EQ(h.ends_with(n), hay.ends_with(needle));

  // The forward and backward lists are computed apart because they can differ when matches
  // overlap; each direction is compared with its own list.
  std::vector<size_t> fw = forward_matches(hay, needle), bw = backward_matches(hay, needle);
  ASSERT_EQ(indices(h.match_indices(n)), fw);
  ASSERT_EQ(two_way_matches(h, n), fw);
  ASSERT_EQ(indices(h.rmatch_indices(n)), bw);
  if (!needle.empty()) {
    ASSERT_EQ(drain(h.split(n)), pieces_between(hay, fw, needle.size()));
    ASSERT_EQ(drain(h.rsplit(n)), pieces_from_back(hay, bw, needle.size()));
  }
}

TEST(StrPattern, AgreesWithStringViewAndMemmemOnRandomTexts) {
  std::mt19937_64 rng(42);
  // The alphabets of two and three letters make repeats and near matches frequent, the one of
  // eight makes them rarer, and MIXED adds characters of several bytes.
  const std::vector<std::vector<std::string>> alphabets = {
      {"a", "b"}, {"a", "b", "c"}, {"a", "b", "c", "d", "e", "f", "g", "h"}, MIXED};
  for (int round = 0; round < 30000; ++round) {
    const auto& alphabet = alphabets[round % alphabets.size()];
    std::string hay = random_text(rng, alphabet, rng() % 120);
    std::string needle;
    switch (rng() % 3) {
      case 0:  // usually absent, often almost present
        needle = random_text(rng, alphabet, rng() % 10);
        break;
      case 1: {  // present: a piece of the haystack
        // Two random cuts, put in order, may fall inside a character. The lower one then moves
        // down and the upper one up to a boundary; this ends because both ends of the text are
        // boundaries. Equal cuts on a boundary give an empty needle.
        size_t a = rng() % (hay.size() + 1), b = rng() % (hay.size() + 1);
        if (a > b) std::swap(a, b);
        while (!is_boundary(hay, a)) --a;
        while (!is_boundary(hay, b)) ++b;
        needle = hay.substr(a, b - a);
        break;
      }
      // One to six copies of a unit of one to three characters. The extra character added half of
      // the time may continue the period or break it at the very end.
      default: {  // periodic
        std::string unit = random_text(rng, alphabet, 1 + rng() % 3);
        for (size_t k = 1 + rng() % 6; k > 0; --k) needle += unit;
        if (rng() % 2) needle += alphabet[rng() % alphabet.size()];
        break;
      }
    }
    check_str_pattern(hay, needle);
    // A failed ASSERT leaves only the helper it stands in, so the test has to look for the failure
    // itself to stop at the first bad input.
    if (HasFatalFailure()) return;
  }
}

// Two-Way's two cases: needles with a period shorter than half their length
// (the "memory" variant) and needles without (the long-period shift), on
// haystacks built to almost match everywhere.
TEST(StrPattern, PeriodicAndAdversarialNeedles) {
  // Builds Fibonacci words, each the previous one followed by the one before that: "ab", "aba",
  // "abaab" and so on. Their lengths run 2, 3, 5 up to 377 for fib_b, which leaves 233 for fib_a.
  // They repeat themselves almost everywhere without being plain repetitions, which makes them
  // hard for a search that relies on periods.
  std::string fib_a = "a", fib_b = "ab";
  while (fib_b.size() < 300) {
    std::string next = fib_b + fib_a;
    fib_a = fib_b;
    fib_b = next;
  }
  const std::vector<std::string> needles = {"abab",
                                            "aaaab",
                                            "abcdefg",
                                            "aab",
                                            "aba",
                                            "abaab",
                                            "abaaba",
                                            "aaaa",
                                            "baaa",
                                            std::string(40, 'a') + "b",
                                            "b" + std::string(40, 'a'),
                                            fib_a.substr(0, 21),
                                            fib_b.substr(0, 34),
                                            std::string(100, 'a'),
                                            "ab" + std::string(70, 'a') + "ab",
                                            "zyxwvutsrqponmlkjihgfedcba"};
  std::vector<std::string> haystacks = {std::string(500, 'a'), fib_b, "aaab aaaa"};
  // 400 bytes of "ab", used alone and again on both sides of "abcdefg", so that the only "c" sits
  // in the middle of a long periodic text.
  std::string ab;
  for (int i = 0; i < 200; ++i) ab += "ab";
  haystacks.push_back(ab);
  haystacks.push_back(ab + "abcdefg" + ab);
  haystacks.push_back(std::string(300, 'a') + "b" + std::string(300, 'a'));
  for (const auto& n : needles) {
    for (const auto& h : haystacks) {
      check_str_pattern(h, n);
      check_str_pattern(h + n, n);  // a match at the very end
      check_str_pattern(n + h, n);  // and at the very start
      if (HasFatalFailure()) return;
    }
  }
}

// Long periodic needles whose candidates keep failing far inside the needle:
// the filter hands over to Two-Way part way, with matches placed before, at
// and after that point. The 8 KiB needle over 1 MiB finishes only if the
// search stays linear.
TEST(StrPattern, FailingCandidatesHandOverToTwoWay) {
  struct Shape {
    size_t needle_len;
    size_t hay_len;
  } shapes[] = {{16, 4096}, {300, 64 * 1024}, {1024, 64 * 1024}, {8192, 1 << 20}};
  for (Shape shape : shapes) {
    std::string hay;
    while (hay.size() < shape.hay_len) hay += "ab";
    // The needle is a prefix of the haystack with one byte changed. With a length of 16 the byte
    // at 8 turns from 'a' to 'c', so a candidate agrees for eight bytes before it fails.
    std::string needle = hay.substr(0, shape.needle_len);
    needle[needle.size() / 2] = 'c';  // every even position is a candidate failing here
    // The last offset leaves no room for the needle, so that round searches a haystack without it.
    for (size_t at : {size_t{0}, size_t{1000}, size_t{2048}, hay.size() / 2,
                      hay.size() - needle.size(), hay.size()}) {
      std::string h = hay;
      // Clearing the low bit keeps the inserted needle in step with the "ab" text around it. The
      // replaced stretch has the needle's length, so the haystack keeps its size.
      if (at + needle.size() <= h.size()) h.replace(at & ~size_t{1}, needle.size(), needle);
      SCOPED_TRACE(testing::Message()
                   << shape.needle_len << " in " << shape.hay_len << " at " << at);
      ASSERT_EQ(opt(str(h).find(str(needle))), opt(std::string_view(h).find(needle)));
      ASSERT_EQ(str(h).contains(str(needle)), h.find(needle) != std::string::npos);
      // The 1 MiB shape is checked through find and contains only; the full list of matches is
      // compared for the smaller ones.
      if (shape.hay_len <= 64 * 1024) {
        ASSERT_EQ(indices(str(h).match_indices(str(needle))), forward_matches(h, needle));
      }
    }
  }
  // Needles with no second probe byte ("aaa…a") over runs one byte too short.
  for (size_t run : {size_t{3}, size_t{40}, size_t{700}}) {
    // Each run of 'a' is one byte shorter than the needle, so without an insertion nothing
    // matches. With run 3 the text is "aaabaaab…" and the needle "aaaa".
    std::string unit = std::string(run, 'a') + "b", hay;
    while (hay.size() < 64 * 1024) hay += unit;
    std::string needle(run + 1, 'a');
    for (size_t at : {hay.size() / 3, hay.size() - needle.size(), hay.size()}) {
      std::string h = hay;
      // The inserted needle can join an 'a' already there, so the match may begin before the
      // offset. With run 3 the offset 21845 follows an 'a' at 21844, and that is the first match.
      // The expected position therefore comes from the library and not from the offset.
      if (at + needle.size() <= h.size()) h.replace(at, needle.size(), needle);
      SCOPED_TRACE(testing::Message() << "run " << run << " at " << at);
      ASSERT_EQ(opt(str(h).find(str(needle))), opt(std::string_view(h).find(needle)));
      ASSERT_EQ(str(h).contains(str(needle)), h.find(needle) != std::string::npos);
      ASSERT_EQ(indices(str(h).match_indices(str(needle))), forward_matches(h, needle));
    }
  }
}

// The contains test switches between the naive loop (haystack shorter than
// needle + 15), blocks of 64 and 16 and a last overlapping block.
TEST(StrPattern, ContainsAtEveryPositionAndHaystackLength) {
  for (std::string needle :
       {"ab", "abc", "xabcdefghy", "abcdefghijklmnopqrstuvwxyz0123456789", "aaab", "baaa"}) {
    // Starts with a haystack just as long as the needle, where a single position is possible, and
    // moves the needle through every position of each length.
    for (size_t len = needle.size(); len < 160; ++len) {
      for (size_t at = 0; at + needle.size() <= len; ++at) {
        std::string hay(len, 'a');
        hay.replace(at, needle.size(), needle);
        ASSERT_TRUE(str(hay).contains(str(needle))) << needle << " " << len << " " << at;
        std::string broken = hay;
        // '#' occurs in none of the needles, so the copy just placed no longer matches although
        // all bytes before its last one do. This catches a search that accepts a candidate without
        // comparing it to the end.
        broken[at + needle.size() - 1] = '#';
        bool expected =
            memmem(broken.data(), broken.size(), needle.data(), needle.size()) != nullptr;
        ASSERT_EQ(str(broken).contains(str(needle)), expected) << needle << " " << len << " " << at;
      }
    }
  }
}

// The filter first covers the positions before an aligned address: a match,
// or a run of failing candidates, there or just past it, at every alignment.
TEST(StrPattern, FindsAndHandsOverAtEveryAlignment) {
  std::string periodic;
  while (periodic.size() < 600) periodic += "ab";
  // 41 bytes of "ab" text with the 'a' at index 20 replaced, so in the periodic haystack the even
  // positions with enough text left agree for 20 bytes and then fail.
  std::string broken = periodic.substr(0, 41);
  broken[20] = 'c';
  // The buffer is aligned to 64, so shift is exactly the address of the haystack modulo 64. The
  // largest use is 63 + 600 bytes, which fits in 764.
  alignas(64) char buffer[64 + 700];
  for (size_t shift = 0; shift < 64; ++shift) {
    for (size_t at : {size_t{0}, size_t{5}, size_t{31}, size_t{32}, size_t{33}, size_t{63},
                      size_t{200}, size_t{500}}) {
      for (const std::string& needle : {std::string("xyz"), std::string("q"), broken}) {
        std::string hay = needle == broken ? periodic : std::string(600, 'a');
        // "xyz" and "q" are placed at each offset. The broken needle is placed at even offsets
        // only, in step with the text; at odd ones the haystack stays purely periodic and holds
        // nothing but failing candidates.
        if (at % 2 == 0 || needle != broken) hay.replace(at, needle.size(), needle);
        memcpy(buffer + shift, hay.data(), hay.size());
        std::string_view placed(buffer + shift, hay.size());
        SCOPED_TRACE(testing::Message() << "shift " << shift << " at " << at << " " << needle);
        ASSERT_EQ(opt(str(placed).find(str(needle))), opt(placed.find(needle)));
        ASSERT_EQ(str(placed).contains(str(needle)), placed.find(needle) != std::string_view::npos);
      }
    }
  }
}

// Hand-picked pairs around the ends of the haystack. For "abc" in the 19 bytes ending in "ab", a
// match would start at 17 and need a twentieth byte. For "abd", the "ab" at 14 agrees in two bytes
// and fails in the third.
TEST(StrPattern, ContainsEdgeCases) {
  struct Case {
    const char* hay;
    const char* needle;
    bool contained;
  } cases[] = {
      {"", "", true},
      {"abc", "", true},
      {"aaab aaaa", "aaaa", true},  // no second probe byte: the first byte alone
      {"aaab aaab", "aaaa", false},
      {"hello", "hello", true},
      {"hello", "hello!", false},
      {"", "a", false},
      {"0123456789012345abc", "abc", true},   // 19 bytes: naive
      {"01234567890123456abc", "abc", true},  // 20 bytes: the final block starts at 2
      {"01234567890123456ab", "abc", false},
      {"01234567890123abcdefghijklmnopq", "abd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str(c.hay).contains(str(c.needle)), c.contained) << c.hay << " / " << c.needle;
}

// A search must not read outside the haystack or the needle for any pair of
// lengths: both are placed against guard pages, at either end.
TEST(StrPattern, NeverReadsOutsideTheHaystackOrTheNeedle) {
  // Two separate areas let the haystack and the needle each touch a guard page in the same call.
  GuardedMemory hay_memory, needle_memory;
  std::mt19937_64 rng(5);
  for (size_t hay_len = 0; hay_len <= 80; ++hay_len) {
    for (size_t needle_len = 0; needle_len <= 40; ++needle_len) {
      // Both letters take one byte, so the number of characters asked for is also the length in
      // bytes. The strings stay in ordinary memory and serve as the reference for the guarded
      // copies.
      std::string hay = random_text(rng, {"a", "b"}, hay_len);
      std::string needle = random_text(rng, {"a", "b"}, needle_len);
      for (bool at_end : {true, false}) {
        Str h = str(at_end ? hay_memory.at_end(hay) : hay_memory.at_start(hay), hay_len);
        Str n =
            str(at_end ? needle_memory.at_end(needle) : needle_memory.at_start(needle), needle_len);
        EXPECT_EQ(opt(h.find(n)), opt(std::string_view(hay).find(needle)));
        EXPECT_EQ(opt(h.rfind(n)), opt(std::string_view(hay).rfind(needle)));
        EXPECT_EQ(h.contains(n), std::string_view(hay).find(needle) != std::string_view::npos);
        EXPECT_EQ(h.starts_with(n), std::string_view(hay).starts_with(needle));
        EXPECT_EQ(h.ends_with(n), std::string_view(hay).ends_with(needle));
        (void)drain(h.split(n));
        (void)drain(h.rsplit(n));
        (void)h.trim_start_matches(n);
        (void)h.trim_end_matches(n);
        // The character searched for is the first one of the haystack, so there must be one, and
        // contains must then be true.
        if (!hay.empty()) {
          Char c = hay[0] == 'a' ? Char('a') : Char('b');
          EXPECT_EQ(opt(h.find(c)), opt(std::string_view(hay).find(hay[0])));
          EXPECT_EQ(opt(h.rfind(c)), opt(std::string_view(hay).rfind(hay[0])));
          EXPECT_TRUE(h.contains(c));
          (void)drain(h.split(c));
          (void)h.trim_matches(c);
        }
      }
    }
  }
}

// Every searcher's steps cover the haystack with adjacent spans on character
// boundaries, and its matches are the needle.
template <class S>
void check_steps(S forward, S backward, std::string_view hay, std::string_view expect_match) {
  // The end of the span seen last. Requiring the next span to start right there rules out gaps and
  // overlaps alike.
  size_t at = 0;
  for (SearchStep s = forward.next(); s.kind != SearchStep::Kind::Done; s = forward.next()) {
    ASSERT_EQ(s.start, at);
    // A span may be empty, as a match of the empty needle is, but it may not run backwards or end
    // inside a character.
    ASSERT_TRUE(is_boundary(hay, s.end) && s.end >= s.start) << s.end;
    if (s.kind == SearchStep::Kind::Match) {
      ASSERT_EQ(hay.substr(s.start, s.end - s.start), expect_match);
    }
    at = s.end;
  }
  // Done must come only when the whole haystack has been covered; a searcher that stopped early
  // would pass the checks in the loop and fail here.
  ASSERT_EQ(at, hay.size());
  at = hay.size();
  // The backward walk uses a searcher of its own, since stepping uses one up. Here each span must
  // end where the previous one started, down to 0.
  for (SearchStep s = backward.next_back(); s.kind != SearchStep::Kind::Done;
       s = backward.next_back()) {
    ASSERT_EQ(s.end, at);
    ASSERT_TRUE(is_boundary(hay, s.start) && s.end >= s.start) << s.start;
    if (s.kind == SearchStep::Kind::Match) {
      ASSERT_EQ(hay.substr(s.start, s.end - s.start), expect_match);
    }
    at = s.start;
  }
  ASSERT_EQ(at, 0u);
}

TEST(SearchSteps, CoverTheHaystackOnCharacterBoundaries) {
  std::mt19937_64 rng(9);
  for (int round = 0; round < 3000; ++round) {
    std::string hay = random_text(rng, MIXED, rng() % 40);
    // Zero to three characters, so the empty needle, whose matches are empty spans, is covered
    // too.
    std::string needle = random_text(rng, MIXED, rng() % 4);
    Str h = str(hay), n = str(needle);
    check_steps(pattern::StrSearcher(h, n), pattern::StrSearcher(h, n), hay, needle);
    std::string one = MIXED[rng() % MIXED.size()];
    // Decodes the one character held in the string, so that a match of the character searcher must
    // equal exactly those bytes.
    Char c = pattern::utf8::char_at(str(one), 0).c;
    check_steps(pattern::CharSearcher(h, c), pattern::CharSearcher(h, c), hay, one);
    if (HasFatalFailure()) return;
  }
}

// `next_match` runs the vector filter and sets Two-Way up only when it must;
// calls from either end interleaved with it must see the searcher just as
// plain stepping leaves it. The "ab" texts with a broken periodic needle make
// the filter hand over to Two-Way part way.
TEST(SearchSteps, FilteredMatchesInterleaveWithSteppingFromEitherEnd) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 4000; ++round) {
    std::string hay, needle;
    // Odd rounds search short mixed texts, where the haystack may be empty but the needle is not.
    if (round % 2) {
      hay = random_text(rng, MIXED, rng() % 80);
      needle = random_text(rng, MIXED, 1 + rng() % 3);
    } else {
      // 40 to 439 copies, so 80 to 878 bytes, against a needle of 2 to 61. The haystack is longer
      // by at least 19 bytes, so the remainder taken for the insertion point never divides by
      // zero.
      for (size_t k = 40 + rng() % 400; k > 0; --k) hay += "ab";
      needle = hay.substr(0, 2 + rng() % 60);
      if (rng() % 2) needle[needle.size() / 2] = 'c';
      if (rng() % 2) hay.replace(rng() % (hay.size() - needle.size()), needle.size(), needle);
    }
    Str h = str(hay), n = str(needle);
    // Two searchers over the same pair receive the same sequence of calls, and only next_match is
    // replaced by plain stepping in the second. A difference in the state left by one call shows
    // up in the result of a later one.
    pattern::StrSearcher filtered(h, n), stepped(h, n);
    SCOPED_TRACE(testing::Message() << "haystack \"" << hay << "\" needle \"" << needle << "\"");
    // Ten calls can go on after the haystack is used up, so the answers given after the end are
    // compared as well.
    for (int call = 0; call < 10; ++call) {
      switch (rng() % 4) {
        case 0:
          ASSERT_EQ(filtered.next_match(),
                    pattern::next_of_kind(SearchStep::Kind::Match, [&] { return stepped.next(); }));
          break;
        case 1: ASSERT_EQ(filtered.next(), stepped.next()); break;
        case 2: ASSERT_EQ(filtered.next_back(), stepped.next_back()); break;
        default: ASSERT_EQ(filtered.next_match_back(), stepped.next_match_back()); break;
      }
    }
  }
}

TEST(SearchSteps, EmptyNeedleMatchesAtEveryBoundary) {
  pattern::StrSearcher s("aé", "");
  std::vector<SearchStep> steps;
  for (SearchStep step = s.next(); step.kind != SearchStep::Kind::Done; step = s.next())
    steps.push_back(step);
  // "é" takes bytes 1 and 2, so the boundaries are 0, 1 and 3. Each has an empty match, a rejected
  // span covers the character between two of them, and offset 2 is never reported.
  EXPECT_EQ(steps, (std::vector<SearchStep>{SearchStep::match(0, 0), SearchStep::reject(0, 1),
                                            SearchStep::match(1, 1), SearchStep::reject(1, 3),
                                            SearchStep::match(3, 3)}));
  EXPECT_EQ(indices(Str("").match_indices("")), std::vector<size_t>{0});
  // The matches at 0, 1 and 2 cut the text three times, which leaves an empty piece at either end.
  EXPECT_EQ(drain(Str("ab").split("")), (std::vector<std::string>{"", "a", "b", ""}));
}

TEST(SearchSteps, DebugShowsTheVariantAndItsFields) {
  EXPECT_EQ(sv(format("{:?}"_f, SearchStep::match(0, 3)).as_str()), "Match(0, 3)");
  EXPECT_EQ(sv(format("{:?}"_f, SearchStep::reject(3, 4)).as_str()), "Reject(3, 4)");
  EXPECT_EQ(sv(format("{:?}"_f, SearchStep::done()).as_str()), "Done");
  // The alternate form puts each field on its own indented line, with a comma after the last one
  // too.
  EXPECT_EQ(sv(format("{:#?}"_f, SearchStep::match(1, 2)).as_str()), "Match(\n    1,\n    2,\n)");
}

TEST(CharPattern, AgreesWithStringViewOnMultiByteTexts) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 20000; ++round) {
    std::string hay = random_text(rng, MIXED, rng() % 60);
    const std::string& needle = MIXED[rng() % MIXED.size()];
    Char c = pattern::utf8::char_at(str(needle), 0).c;
    Str h = str(hay);
    SCOPED_TRACE(hay + " / " + needle);
    // A byte search is a valid reference here: in UTF-8 a lead byte never equals a continuation
    // byte, so the whole encoding of a character is found only where that character starts.
    ASSERT_EQ(opt(h.find(c)), opt(std::string_view(hay).find(needle)));
    ASSERT_EQ(opt(h.rfind(c)), opt(std::string_view(hay).rfind(needle)));
    ASSERT_EQ(h.contains(c), hay.find(needle) != std::string::npos);
    ASSERT_EQ(h.starts_with(c), std::string_view(hay).starts_with(needle));
    ASSERT_EQ(h.ends_with(c), std::string_view(hay).ends_with(needle));
    std::vector<size_t> fw = forward_matches(hay, needle), bw = backward_matches(hay, needle);
    ASSERT_EQ(indices(h.match_indices(c)), fw);
    ASSERT_EQ(indices(h.rmatch_indices(c)), bw);
    ASSERT_EQ(drain(h.split(c)), pieces_between(hay, fw, needle.size()));
    ASSERT_EQ(drain(h.rsplit(c)), pieces_from_back(hay, bw, needle.size()));
  }
}

TEST(CharPattern, FindsACharacterWhoseLastByteAlsoSitsInsideIt) {
  // memchr for 0x81 first lands on the middle byte of the first 'ꁁ'.
  Str text = "ꁁꁁꁁ";
  EXPECT_EQ(opt(text.find(U'ꁁ')), 0u);
  EXPECT_EQ(opt(text.rfind(U'ꁁ')), 6u);
  EXPECT_EQ(indices(text.match_indices(U'ꁁ')), (std::vector<size_t>{0, 3, 6}));
  // The bytes are C4 81 EA 81 81. The first 0x81 ends 'ā', so the search has to reject it and go
  // on to the character that starts at 2.
  EXPECT_EQ(opt(Str("āꁁ").find(U'ꁁ')), 2u);
  EXPECT_EQ(opt(Str("ꁁā").rfind(U'ā')), 3u);
  // 'ā' is C4 81. The text EA 81 81 has its last byte twice but no C4 before either, so both
  // candidates must be turned down.
  EXPECT_EQ(opt(Str("ꁁ").find(U'ā')), std::nullopt);
}

// A double-ended searcher walked from both ends meets in the middle without
// returning any piece twice.
TEST(CharPattern, SplitFromBothEndsMeets) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string hay = random_text(rng, {"a", ",", "é"}, rng() % 20);
    std::vector<std::string> all = drain(str(hay).split(','));
    auto split = str(hay).split(',');
    std::vector<std::string> front, back;
    for (;;) {
      // Each piece is taken from a randomly chosen end until the end asked has none left. A piece
      // lost or returned twice where the ends meet makes the joined list differ from the forward
      // split.
      bool from_front = rng() % 2;
      Option<Str> piece = from_front ? split.next() : split.next_back();
      if (piece.is_none()) break;
      (from_front ? front : back).emplace_back(sv(piece.unwrap()));
    }
    // Pieces from the back were collected last to first, so they are appended in reverse to
    // restore the order of the text.
    front.insert(front.end(), back.rbegin(), back.rend());
    EXPECT_EQ(front, all) << hay;
  }
  auto split = Str("a,b,c").split(',');
  EXPECT_EQ(sv(split.next_back().unwrap()), "c");
  EXPECT_EQ(sv(split.next().unwrap()), "a");
  EXPECT_EQ(sv(split.next_back().unwrap()), "b");
  EXPECT_TRUE(split.next().is_none());
  EXPECT_TRUE(split.next_back().is_none());
}

TEST(Split, EmptyPiecesAndTrailingSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(drain(Str("a,b,").split(',')), (V{"a", "b", ""}));
  // A separator at the very end closes the last piece instead of opening an empty one. Only that
  // one is dropped, so "," still gives a single empty piece, while the empty text gives none.
  EXPECT_EQ(drain(Str("a,b,").split_terminator(',')), (V{"a", "b"}));
  EXPECT_EQ(drain(Str("a,b,").rsplit(',')), (V{"", "b", "a"}));
  EXPECT_EQ(drain(Str("a,b,").rsplit_terminator(',')), (V{"b", "a"}));
  EXPECT_EQ(drain(Str(",a,,b").split(',')), (V{"", "a", "", "b"}));
  EXPECT_EQ(drain(Str("").split(',')), (V{""}));
  EXPECT_EQ(drain(Str("").split_terminator(',')), V{});
  EXPECT_EQ(drain(Str(",").split_terminator(',')), (V{""}));
  EXPECT_EQ(drain(Str("a--b----c").split("--")), (V{"a", "b", "", "c"}));
  // From the front "aa" matches at 0, which leaves "" and then "a". From the back it matches at 1,
  // so the empty piece behind it comes first and "a" second: the same list for different reasons.
  EXPECT_EQ(drain(Str("aaa").split("aa")), (V{"", "a"}));
  EXPECT_EQ(drain(Str("aaa").rsplit("aa")), (V{"", "a"}));
  // The separator stays at the end of its piece, and a text ending in one gets no empty piece
  // after it.
  EXPECT_EQ(drain(Str("a\nb\n").split_inclusive('\n')), (V{"a\n", "b\n"}));
  EXPECT_EQ(drain(Str("a\nb").split_inclusive('\n')), (V{"a\n", "b"}));
  EXPECT_EQ(drain(Str("").split_inclusive('\n')), V{});
  // The limit counts pieces, not cuts: the last piece allowed holds the rest unsplit, and a limit
  // of 0 yields nothing. From the back, the unsplit rest is the front of the text.
  EXPECT_EQ(drain(Str("a b c").splitn(2, ' ')), (V{"a", "b c"}));
  EXPECT_EQ(drain(Str("a b c").splitn(0, ' ')), V{});
  EXPECT_EQ(drain(Str("a b c").splitn(9, ' ')), (V{"a", "b", "c"}));
  EXPECT_EQ(drain(Str("a b c").rsplitn(2, ' ')), (V{"c", "a b"}));
  EXPECT_EQ(drain(Str("a b c").rsplitn(1, ' ')), (V{"a b c"}));

  auto rest = Str("k=v=w").split('=');
  (void)rest.next();
  // One piece has been taken, so the remainder starts behind the first separator and still
  // contains the second.
  EXPECT_EQ(sv(rest.remainder().unwrap()), "v=w");
  auto [key, value] = Str("k=v=w").split_once('=').unwrap();
  EXPECT_EQ(sv(key), "k");
  EXPECT_EQ(sv(value), "v=w");
  // Cuts at the last separator, where split_once above cuts at the first; without a separator
  // there is no pair at all.
  auto [head, tail] = Str("k=v=w").rsplit_once("=").unwrap();
  EXPECT_EQ(sv(head), "k=v");
  EXPECT_EQ(sv(tail), "w");
  EXPECT_TRUE(Str("kv").split_once('=').is_none());
}

TEST(Split, OverlappingCandidatesMatchFromTheirOwnEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(drain(Str("aaaa").matches("aa")), (V{"aa", "aa"}));
  EXPECT_EQ(indices(Str("aaaaa").match_indices("aa")), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(indices(Str("aaaaa").rmatch_indices("aa")), (std::vector<size_t>{3, 1}));
  // From the back "aba" matches at 2. The two bytes before it are too few for another, so the
  // overlapping occurrence at 0 is not reported.
  EXPECT_EQ(drain(Str("ababab").rmatches("aba")), (V{"aba"}));
  EXPECT_EQ(indices(Str("abababab").match_indices("abab")), (std::vector<size_t>{0, 4}));
  // The candidate at 1 is the first to have all four 'a' followed by 'b'.
  EXPECT_EQ(indices(Str("xaaaaby").match_indices("aaaab")), (std::vector<size_t>{1}));
  EXPECT_EQ(indices(Str("abcdefgabcdefg").match_indices("abcdefg")), (std::vector<size_t>{0, 7}));
}

TEST(Trim, RemovesRepeatedMatchesAtEitherEnd) {
  EXPECT_EQ(sv(Str("xxabcxx").trim_matches('x')), "abc");
  EXPECT_EQ(sv(Str("xxxx").trim_matches('x')), "");
  EXPECT_EQ(sv(Str("").trim_matches('x')), "");
  EXPECT_EQ(sv(Str("éaé").trim_start_matches(U'é')), "aé");
  EXPECT_EQ(sv(Str("éaé").trim_end_matches(U'é')), "éa");
  EXPECT_EQ(sv(Str("ababcab").trim_start_matches("ab")), "cab");
  EXPECT_EQ(sv(Str("ababcab").trim_end_matches("ab")), "ababc");
  EXPECT_EQ(sv(Str("abab").trim_start_matches("ab")), "");
  // Only whole matches are removed: one "aa" goes from the end and the single 'a' left is too
  // short for another.
  EXPECT_EQ(sv(Str("aaa").trim_end_matches("aa")), "a");
  // An empty needle matches without using up text; trimming must still come to an end and return
  // the text unchanged.
  EXPECT_EQ(sv(Str("abc").trim_start_matches("")), "abc");
  // The subtraction is unsigned, so characters below '0' wrap to huge values and one comparison
  // tests both ends of the range: '9' gives 9 and passes, 'a' gives 49 and fails.
  EXPECT_EQ(sv(Str("123abc456").trim_matches([](Char c) { return c.to_u32() - '0' < 10; })), "abc");
  Char blanks[] = {U' ', U'\t'};
  EXPECT_EQ(sv(Str(" \t a b\t").trim_matches(blanks)), "a b");
  EXPECT_EQ(sv(Str(" \t a b\t").trim_start_matches(Slice<const Char>(blanks))), "a b\t");

  // Stripping removes a single match and reports through the Option whether there was one. An
  // empty prefix is present in any text, so it gives the text back and not None.
  EXPECT_EQ(sv(Str("prefix.rest").strip_prefix("prefix.").unwrap()), "rest");
  EXPECT_TRUE(Str("prefix").strip_prefix("prefix.").is_none());
  EXPECT_EQ(sv(Str("name.txt").strip_suffix(".txt").unwrap()), "name");
  EXPECT_EQ(sv(Str("éa").strip_prefix(U'é').unwrap()), "a");
  EXPECT_EQ(sv(Str("aé").strip_suffix(U'é').unwrap()), "a");
  EXPECT_TRUE(Str("").strip_suffix('a').is_none());
  EXPECT_EQ(sv(Str("ab").strip_prefix("").unwrap()), "ab");
  EXPECT_EQ(sv(Str("9a").strip_prefix([](Char c) { return c == U'9'; }).unwrap()), "a");
}

// Sets of characters and predicates step one character at a time.
TEST(CharSetPattern, AgreesWithACharacterWalk) {
  std::mt19937_64 rng(13);
  Char set[] = {U'ā', U'b'};
  auto in_set = [](std::string_view ch) { return ch == "\xC4\x81" || ch == "b"; };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> chars;
    size_t count = rng() % 20;
    for (size_t i = 0; i < count; ++i) chars.push_back(MIXED[rng() % MIXED.size()]);
    std::string hay;
    std::vector<size_t> starts, hits;
    // Begins with one open piece, since a text without a hit still splits into one. Each hit opens
    // a new piece and any other character extends the last, so neighbouring hits leave empty
    // pieces between them.
    std::vector<std::string> pieces{""};
    for (const auto& ch : chars) {
      starts.push_back(hay.size());
      if (in_set(ch)) {
        hits.push_back(hay.size());
        pieces.emplace_back();
      } else {
        pieces.back() += ch;
      }
      hay += ch;
    }
    Str h = str(hay);
    // The same set is passed as an array, as a predicate and as a slice, and the three forms must
    // agree with the hits recorded while the text was built.
    EXPECT_EQ(indices(h.match_indices(set)), hits);
    EXPECT_EQ(drain(h.split(set)), pieces);
    EXPECT_EQ(opt(h.find([&](Char c) { return c == U'ā' || c == U'b'; })),
              hits.empty() ? std::nullopt : std::optional<size_t>(hits.front()));
    EXPECT_EQ(opt(h.rfind(Slice<const Char>(set))),
              hits.empty() ? std::nullopt : std::optional<size_t>(hits.back()));
  }
}

}  // namespace
