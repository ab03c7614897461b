// Byte search and substring search against the C library and std::string_view.
#include <benchmark/benchmark.h>
#include <string.h>

#include <random>
#include <string>
#include <string_view>

#include "quon/core/slice/memchr.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace byte = quon::core::slice::memchr;

namespace {

// Lower-case words and spaces: a text where most needle bytes occur often.
std::string words(size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += (rng() % 6 == 0) ? ' ' : static_cast<char>('a' + rng() % 26);
  s.resize(n);
  return s;
}

Str str(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }

void bytes(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The byte sought is absent: the whole span is scanned.
template <size_t N>
void memchr_quon(benchmark::State& state) {
  std::string s(N, 'a');
  auto span = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(span);
    benchmark::DoNotOptimize(byte::memchr('x', span));
  }
  bytes(state, s.size());
}
template <size_t N>
void memchr_libc(benchmark::State& state) {
  std::string s(N, 'a');
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(::memchr(s.data(), 'x', s.size()));
  }
  bytes(state, s.size());
}
template <size_t N>
void memrchr_quon(benchmark::State& state) {
  std::string s(N, 'a');
  auto span = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(span);
    benchmark::DoNotOptimize(byte::memrchr('x', span));
  }
  bytes(state, s.size());
}
template <size_t N>
void memrchr_libc(benchmark::State& state) {
  std::string s(N, 'a');
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(::memrchr(s.data(), 'x', s.size()));
  }
  bytes(state, s.size());
}

struct Case {
  std::string hay;
  std::string needle;
};

// A 64 KiB text with the needle placed at its end (hit) or nowhere (miss).
Case text_case(size_t needle_len, bool hit) {
  Case c{words(64 * 1024), words(needle_len, 99)};
  if (hit) c.hay.replace(c.hay.size() - needle_len, needle_len, c.needle);
  return c;
}

// Needles that almost match everywhere: "aaa…ab" in "aaa…a".
Case adversarial_case(size_t needle_len) {
  return {std::string(64 * 1024, 'a'), std::string(needle_len - 1, 'a') + "b"};
}

// A word whose first byte never occurs elsewhere ('q' is taken out of the
// text), placed at the end; and a missing word whose first byte (a space) is
// one byte in six.
Case rare_first() {
  Case c = text_case(6, false);
  for (char& ch : c.hay)
    if (ch == 'q') ch = 'x';
  c.needle = "quartz";
  c.hay.replace(c.hay.size() - c.needle.size(), c.needle.size(), c.needle);
  return c;
}
Case common_first() {
  Case c = text_case(6, false);
  c.needle = " qqzzj";
  return c;
}

// A 1 KiB needle of period 2 with one byte changed in its middle, over 1 MiB of
// that period: a candidate at every other byte, each failing 512 bytes in.
Case periodic_1k() {
  Case c;
  while (c.hay.size() < (1 << 20)) c.hay += "ab";
  c.needle = c.hay.substr(0, 1024);
  c.needle[512] = 'c';
  return c;
}

Case short_hit() { return text_case(4, true); }
Case short_miss() { return text_case(4, false); }
Case long_hit() { return text_case(40, true); }
Case long_miss() { return text_case(40, false); }
Case adversarial_8() { return adversarial_case(8); }
Case adversarial_64() { return adversarial_case(64); }
// The same shape against a needle with no usable second byte ("aaa…a" in "aaa…ab").
Case uniform_needle() {
  Case c{std::string(64 * 1024, 'a'), std::string(32, 'a')};
  c.hay[c.hay.size() / 2] = 'b';
  c.hay.back() = 'b';
  c.needle += 'a';
  return c;
}

template <Case (*Make)()>
void find_quon(benchmark::State& state) {
  Case c = Make();
  Str hay = str(c.hay), needle = str(c.needle);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay);
    benchmark::DoNotOptimize(hay.find(needle));
  }
  bytes(state, c.hay.size());
}
template <Case (*Make)()>
void find_string_view(benchmark::State& state) {
  Case c = Make();
  std::string_view hay = c.hay, needle = c.needle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay);
    benchmark::DoNotOptimize(hay.find(needle));
  }
  bytes(state, c.hay.size());
}
template <Case (*Make)()>
void contains_quon(benchmark::State& state) {
  Case c = Make();
  Str hay = str(c.hay), needle = str(c.needle);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay);
    benchmark::DoNotOptimize(hay.contains(needle));
  }
  bytes(state, c.hay.size());
}
template <Case (*Make)()>
void memmem_libc(benchmark::State& state) {
  Case c = Make();
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.hay.data());
    benchmark::DoNotOptimize(memmem(c.hay.data(), c.hay.size(), c.needle.data(), c.needle.size()));
  }
  bytes(state, c.hay.size());
}

void find_char_quon(benchmark::State& state) {
  std::string s = words(64 * 1024);
  for (char& ch : s)
    if (ch == ' ') ch = '_';
  Str hay = str(s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay);
    benchmark::DoNotOptimize(hay.find(' '));
  }
  bytes(state, s.size());
}
void find_char_string_view(benchmark::State& state) {
  std::string s = words(64 * 1024);
  for (char& ch : s)
    if (ch == ' ') ch = '_';
  std::string_view hay = s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay);
    benchmark::DoNotOptimize(hay.find(' '));
  }
  bytes(state, s.size());
}

// Splitting a text at its spaces: a memchr per word.
void split_words_quon(benchmark::State& state) {
  std::string s = words(64 * 1024);
  Str hay = str(s);
  for (auto _ : state) {
    usize n = 0;
    for (Str piece : hay.split(' ')) n += piece.len();
    benchmark::DoNotOptimize(n);
  }
  bytes(state, s.size());
}
void split_words_string_view(benchmark::State& state) {
  std::string s = words(64 * 1024);
  std::string_view hay = s;
  for (auto _ : state) {
    size_t n = 0, from = 0;
    for (;;) {
      size_t at = hay.find(' ', from);
      n += (at == std::string_view::npos ? hay.size() : at) - from;
      if (at == std::string_view::npos) break;
      from = at + 1;
    }
    benchmark::DoNotOptimize(n);
  }
  bytes(state, s.size());
}

}  // namespace

BENCHMARK(memchr_quon<32>)->Name("memchr_32/quon");
BENCHMARK(memchr_libc<32>)->Name("memchr_32/libc");
BENCHMARK(memrchr_quon<32>)->Name("memrchr_32/quon");
BENCHMARK(memrchr_libc<32>)->Name("memrchr_32/libc");
BENCHMARK(memchr_quon<256>)->Name("memchr_256/quon");
BENCHMARK(memchr_libc<256>)->Name("memchr_256/libc");
BENCHMARK(memrchr_quon<256>)->Name("memrchr_256/quon");
BENCHMARK(memrchr_libc<256>)->Name("memrchr_256/libc");
BENCHMARK(memchr_quon<4096>)->Name("memchr_4K/quon");
BENCHMARK(memchr_libc<4096>)->Name("memchr_4K/libc");
BENCHMARK(memrchr_quon<4096>)->Name("memrchr_4K/quon");
BENCHMARK(memrchr_libc<4096>)->Name("memrchr_4K/libc");
BENCHMARK(memchr_quon<1 << 20>)->Name("memchr_1M/quon");
BENCHMARK(memchr_libc<1 << 20>)->Name("memchr_1M/libc");
BENCHMARK(memrchr_quon<1 << 20>)->Name("memrchr_1M/quon");
BENCHMARK(memrchr_libc<1 << 20>)->Name("memrchr_1M/libc");

// Each case: `find` against std::string_view and memmem, `contains` against memmem.
#define SEARCH_CASE(name)                                                \
  BENCHMARK(find_quon<name>)->Name("find_" #name "/quon");               \
  BENCHMARK(find_string_view<name>)->Name("find_" #name "/string_view"); \
  BENCHMARK(memmem_libc<name>)->Name("find_" #name "/memmem");           \
  BENCHMARK(contains_quon<name>)->Name("contains_" #name "/quon");       \
  BENCHMARK(memmem_libc<name>)->Name("contains_" #name "/memmem")
SEARCH_CASE(short_hit);
SEARCH_CASE(short_miss);
SEARCH_CASE(long_hit);
SEARCH_CASE(long_miss);
SEARCH_CASE(rare_first);
SEARCH_CASE(common_first);
SEARCH_CASE(periodic_1k);
SEARCH_CASE(adversarial_8);
SEARCH_CASE(adversarial_64);
SEARCH_CASE(uniform_needle);

BENCHMARK(find_char_quon)->Name("find_char_miss/quon");
BENCHMARK(find_char_string_view)->Name("find_char_miss/string_view");
BENCHMARK(split_words_quon)->Name("split_words/quon");
BENCHMARK(split_words_string_view)->Name("split_words/string_view");
