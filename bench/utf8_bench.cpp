// UTF-8 validation: ours against simdjson's vector validator, a scalar
// validator that skips ASCII a word at a time, a plain byte-at-a-time
// validator and the C library's mbrtowc loop (C.UTF-8), on ASCII,
// mixed-script and invalid text.
// Character counting against a byte loop.
#include <benchmark/benchmark.h>
#include <locale.h>
#include <wchar.h>

#include <string>
#include <cstring>

#if QUON_BENCH_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "quon/core/str/converts.hpp"
#include "quon/core/str/count.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {

// Feeds texts of nearly 64 KiB to several UTF-8 validators through one timing loop, then times
// character counting in the same way. Every validator takes a pointer and a length and returns a
// bool, which lets run and the registration macros treat them alike. The texts are function-local
// statics built on first use, and the invalid one is derived from the mixed one. The mbrtowc
// validator also depends on the locale object, which has to be constructed before it runs.
constexpr usize SIZE = 64 * 1024;

// Adds only whole units, so a multi-byte character is never split and the size stays at or below
// SIZE: the 56-byte ASCII unit fits 1170 times, 65520 bytes.
std::string repeat_to_size(const std::string& unit) {
  std::string s;
  while (s.size() + unit.size() <= SIZE) s += unit;
  return s;
}

const std::string& ascii_text() {
  static const std::string s =
      repeat_to_size("The quick brown fox jumps over the lazy dog. 0123456789\n");
  return s;
}
const std::string& mixed_text() {
  static const std::string s = repeat_to_size(
      "Grüße, Jürgen! Привет, мир. こんにちは世界。 Ελληνικά 😀 العربية, and plain English. ");
  return s;
}
// Mixed text with one invalid byte near the end: the whole input is scanned.
const std::string& invalid_text() {
  static const std::string s = [] {
    std::string t = mixed_text();
    // Overwrites the "h" of the last "English. "; 0xFF cannot occur anywhere in UTF-8.
    t[t.size() - 3] = '\xFF';
    return t;
  }();
  return s;
}

// The well-formed sequences of the Unicode standard, one byte at a time.
bool bytewise_valid(const u8* p, usize n) {
  usize i = 0;
  while (i < n) {
    u8 b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    usize need;
    // Allowed range of the second byte, narrowed below for four lead bytes. 0xE0 and 0xF0 raise
    // the lower bound to refuse overlong forms, 0xED lowers the upper one to refuse surrogates (ED
    // A0 80 would be U+D800), and 0xF4 lowers it to stop at U+10FFFF.
    u8 lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The last byte needed is at i + need and must lie inside the input: a three-byte character at
    // i = 0 passes with n = 3 and fails with n = 2.
    if (i + need >= n) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (usize k = 2; k <= need; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += need + 1;
  }
  return true;
}

// The byte loop above with ASCII skipped eight bytes at a time.
bool word_skip_valid(const u8* p, usize n) {
  usize i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      while (i + 8 <= n) {
        u64 w;
        std::memcpy(&w, p + i, 8);
        // A set top bit in any of the eight bytes means non-ASCII; the byte loop below then walks
        // up to it.
        if (w & 0x8080808080808080) break;
        i += 8;
      }
      while (i < n && p[i] < 0x80) ++i;
      continue;
    }
    // A run of non-ASCII bytes must hold whole characters.
    usize start = i;
    while (i < n && p[i] >= 0x80) ++i;
    // A character cut short by ASCII is caught because the run ends there: for C3 41 the run is C3
    // alone, and its second byte is missing.
    if (!bytewise_valid(p + start, i - start)) return false;
  }
  return true;
}

#if QUON_BENCH_HAVE_SIMDJSON
bool simdjson_valid(const u8* p, usize n) {
  return simdjson::validate_utf8(reinterpret_cast<const char*>(p), n);
}
#endif

bool mbrtowc_valid(const u8* p, usize n) {
  mbstate_t st{};
  usize i = 0;
  while (i < n) {
    wchar_t w;
    size_t r = mbrtowc(&w, reinterpret_cast<const char*>(p + i), n - i, &st);
    // -1 is an invalid sequence, -2 an incomplete one; as all the remaining bytes were offered,
    // incomplete means truncated.
    if (r == size_t(-1) || r == size_t(-2)) return false;
    // mbrtowc returns 0 for a NUL character, which still takes up one byte; without this the loop
    // would stay in place.
    i += r == 0 ? 1 : r;
  }
  return true;
}

template <class Validate>
void run(benchmark::State& state, const std::string& text, Validate validate) {
  const u8* p = reinterpret_cast<const u8*>(text.data());
  for (auto _ : state) {
    // Makes the pointer opaque in each iteration, so the validation cannot be computed once and
    // reused.
    benchmark::DoNotOptimize(p);
    bool ok = validate(p, text.size());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

bool quon_valid(const u8* p, usize n) {
  return quon::core::str::from_utf8(Slice<const u8>::from_raw_parts(p, n)).is_ok();
}

// Constructed during static initialisation. uselocale changes the calling thread only, so mbrtowc
// decodes UTF-8 on that thread and not on others.
struct Utf8Locale {
  Utf8Locale() : loc(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) { uselocale(loc); }
  locale_t loc;
} const utf8_locale;

#if QUON_BENCH_HAVE_SIMDJSON
#define QUON_SIMDJSON_CASE(name, text) \
  BENCHMARK_CAPTURE(run, name##_simdjson, text(), simdjson_valid)->Name(#name "/simdjson");
#else
#define QUON_SIMDJSON_CASE(name, text)
#endif

// Registers one text with each validator; validate_ascii becomes "validate_ascii/quon",
// "validate_ascii/bytewise" and so on.
#define QUON_VALIDATION_CASE(name, text)                                                       \
  BENCHMARK_CAPTURE(run, name##_quon, text(), quon_valid)->Name(#name "/quon");                \
  QUON_SIMDJSON_CASE(name, text)                                                               \
  BENCHMARK_CAPTURE(run, name##_word_skip, text(), word_skip_valid)->Name(#name "/word_skip"); \
  BENCHMARK_CAPTURE(run, name##_bytewise, text(), bytewise_valid)->Name(#name "/bytewise");    \
  BENCHMARK_CAPTURE(run, name##_mbrtowc, text(), mbrtowc_valid)->Name(#name "/mbrtowc");

QUON_VALIDATION_CASE(validate_ascii, ascii_text)
QUON_VALIDATION_CASE(validate_mixed, mixed_text)
QUON_VALIDATION_CASE(validate_invalid, invalid_text)

void count_quon(benchmark::State& state) {
  Str s = Str::from_utf8_unchecked(reinterpret_cast<const u8*>(mixed_text().data()),
                                   mixed_text().size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(quon::core::str::count::count_chars(s));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.len()));
}
void count_bytewise(benchmark::State& state) {
  const std::string& t = mixed_text();
  for (auto _ : state) {
    const char* p = t.data();
    benchmark::DoNotOptimize(p);
    usize n = 0;
    // Counts the bytes that are not continuation bytes, one per character: "ü" is C3 BC and adds
    // 1.
    for (usize i = 0; i < t.size(); ++i) n += (static_cast<u8>(p[i]) & 0xC0) != 0x80;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(count_quon)->Name("count_chars_mixed/quon");
BENCHMARK(count_bytewise)->Name("count_chars_mixed/bytewise");

}  // namespace
