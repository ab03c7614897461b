// Unicode lookups and case conversion against ICU (the same Unicode 15.0
// data): property lookups on non-ASCII characters, lowercasing ASCII text
// and Greek/Cyrillic text.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <random>
#include <string>
#include <vector>

#include "quon/core/unicode/unicode_data.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace data = quon::core::unicode::unicode_data;

namespace {

// Characters from the first two planes (surrogates left out), where text is.
const std::vector<Char>& characters() {
  // Built on the first call and then shared by all the lookup benchmarks, so ours and ICU's see
  // identical characters in the same order.
  static const std::vector<Char> chars = [] {
    // The fixed seed makes the sequence the same in every run, which keeps timings comparable.
    std::mt19937 rng(29);
    std::vector<Char> out;
    while (out.size() < 4096) {
      // The remainder is at most 0x1FF7F, so c runs from 0x80 to 0x1FFFF.
      u32 c = 0x80 + rng() % 0x1FF80;
      // A surrogate is dropped and another number drawn, so the list still ends with exactly 4096
      // entries. The unchecked conversion relies on this test.
      if (c < 0xD800 || c > 0xDFFF) out.push_back(Char::from_u32_unchecked(c));
    }
    return out;
  }();
  return chars;
}

template <class F>
void lookups(benchmark::State& state, F lookup) {
  const std::vector<Char>& chars = characters();
  for (auto _ : state) {
    usize hits = 0;
    // The result must be a bool or 0/1 number; adding it up makes every lookup count towards a
    // value that is kept.
    for (Char c : chars) hits += lookup(c);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * chars.size());
}

void alphabetic_quon(benchmark::State& s) { lookups(s, data::alphabetic::lookup); }
void alphabetic_icu(benchmark::State& s) {
  lookups(s, [](Char c) -> bool { return u_isUAlphabetic(c.to_u32()); });
}
void lowercase_quon(benchmark::State& s) { lookups(s, data::lowercase::lookup); }
void lowercase_icu(benchmark::State& s) {
  lookups(s, [](Char c) -> bool { return u_isULowercase(c.to_u32()); });
}
void white_space_quon(benchmark::State& s) { lookups(s, data::white_space::lookup); }
void white_space_icu(benchmark::State& s) {
  lookups(s, [](Char c) -> bool { return u_isUWhiteSpace(c.to_u32()); });
}
void to_lower_char_quon(benchmark::State& s) {
  // Only the first character of the mapping is used, and only its low bit, which turns a character
  // result into the 0 or 1 that lookups adds up.
  lookups(s, [](Char c) { return data::conversions::to_lower(c).chars[0].to_u32() & 1; });
}
void to_lower_char_icu(benchmark::State& s) {
  lookups(s, [](Char c) { return u_tolower(c.to_u32()) & 1; });
}

// Appends whole pieces, so no character is cut, and may pass the requested size: the 57-byte ASCII
// piece is repeated 72 times, giving 4104 bytes. The piece must not be empty, or the loop would
// not end.
std::string repeat(const char* piece, usize bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

const std::string ASCII = repeat("The Quick Brown Fox Jumps Over The Lazy Dog; 0123456789. ", 4096);
// Several words end in a capital sigma, whose lowercase form at the end of a word differs from the
// one inside it, so full lowercasing has to look at the neighbouring characters.
const std::string GREEK_CYRILLIC =
    repeat("ΟΔΥΣΣΕΥΣ ΚΑΙ ΠΗΝΕΛΟΠΗ Ελληνικά ΣΟΦΙΑ. ПРИВЕТ МИР Москва ДОБРЫЙ ДЕНЬ. ", 4096);

void lower_quon(benchmark::State& state, const std::string& input) {
  Str text = Str::from_utf8_unchecked(input.data(), input.size());
  for (auto _ : state) {
    String out = text.to_lowercase();
    benchmark::DoNotOptimize(out.as_str().as_ptr());
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}

// ICU writes into a buffer it is given; allocating one per call, as ours
// does, keeps the comparison even.
void lower_icu(benchmark::State& state, const std::string& input) {
  UErrorCode err = U_ZERO_ERROR;
  // Opened once, outside the timed loop, so that only the conversion and its buffer are measured.
  UCaseMap* map = ucasemap_open("", 0, &err);
  for (auto _ : state) {
    // Half as much again as the input, 6156 bytes for 4104, leaves room for text that grows when
    // lowercased.
    std::string out(input.size() + input.size() / 2, '\0');
    int32_t n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                     input.data(), static_cast<int32_t>(input.size()), &err);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out.data());
  }
  ucasemap_close(map);
  // One check after the loop is enough: ICU functions return at once when err already holds a
  // failure, so the first error is still there.
  if (U_FAILURE(err)) state.SkipWithError(u_errorName(err));
  state.SetBytesProcessed(state.iterations() * input.size());
}

void lower_ascii_quon(benchmark::State& s) { lower_quon(s, ASCII); }
void lower_ascii_icu(benchmark::State& s) { lower_icu(s, ASCII); }
void lower_greek_cyrillic_quon(benchmark::State& s) { lower_quon(s, GREEK_CYRILLIC); }
void lower_greek_cyrillic_icu(benchmark::State& s) { lower_icu(s, GREEK_CYRILLIC); }

}  // namespace

BENCHMARK(alphabetic_quon)->Name("alphabetic_lookup/quon");
BENCHMARK(alphabetic_icu)->Name("alphabetic_lookup/icu");
BENCHMARK(lowercase_quon)->Name("lowercase_lookup/quon");
BENCHMARK(lowercase_icu)->Name("lowercase_lookup/icu");
BENCHMARK(white_space_quon)->Name("white_space_lookup/quon");
BENCHMARK(white_space_icu)->Name("white_space_lookup/icu");
BENCHMARK(to_lower_char_quon)->Name("to_lower_char/quon");
BENCHMARK(to_lower_char_icu)->Name("to_lower_char/icu");
BENCHMARK(lower_ascii_quon)->Name("to_lowercase_ascii_4k/quon");
BENCHMARK(lower_ascii_icu)->Name("to_lowercase_ascii_4k/icu");
BENCHMARK(lower_greek_cyrillic_quon)->Name("to_lowercase_greek_cyrillic_4k/quon");
BENCHMARK(lower_greek_cyrillic_icu)->Name("to_lowercase_greek_cyrillic_4k/icu");
