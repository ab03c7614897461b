// String against std::string: appending short texts, and characters (ASCII
// and two-byte).
#include <benchmark/benchmark.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {
// Builds a fresh string of 1000 appends in each timed iteration, once with String and once with
// std::string, so growing the buffer and freeing it are part of the cost. The paired functions run
// the same loop over the same input, and handing the data pointer to DoNotOptimize keeps the
// finished buffer from being optimised away. Names share the part before the slash so that results
// can be matched up.
constexpr int N = 1000;
const Str WORDS[] = {"alpha", "be", "gamma ", "delta, ", "epsilon"};
// Must hold the same texts in the same order as WORDS: each is used 200 times, 27 bytes a round,
// 5400 bytes in all.
const std::string STD_WORDS[] = {"alpha", "be", "gamma ", "delta, ", "epsilon"};

void append_text_quon(benchmark::State& state) {
  for (auto _ : state) {
    String s;
    for (int i = 0; i < N; ++i) s.push_str(WORDS[i % 5]);
    benchmark::DoNotOptimize(s.as_str().as_ptr());
  }
}
void append_text_std(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < N; ++i) s.append(STD_WORDS[i % 5]);
    benchmark::DoNotOptimize(s.data());
  }
}

void append_ascii_char_quon(benchmark::State& state) {
  for (auto _ : state) {
    String s;
    for (int i = 0; i < N; ++i) s.push(Char::from_u32_unchecked('a' + i % 26));
    benchmark::DoNotOptimize(s.as_str().as_ptr());
  }
}
void append_ascii_char_std(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < N; ++i) s.push_back(static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s.data());
  }
}

// std::string has no character encoder: the peer appends the two bytes.
void append_two_byte_char_quon(benchmark::State& state) {
  for (auto _ : state) {
    String s;
    // Gives U+00E0 to U+00F9, inside the two-byte range U+0080 to U+07FF.
    for (int i = 0; i < N; ++i) s.push(Char::from_u32_unchecked(0xE0 + i % 26));
    benchmark::DoNotOptimize(s.as_str().as_ptr());
  }
}
void append_two_byte_char_std(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < N; ++i) {
      unsigned c = 0xE0 + i % 26;
      // For U+00E0 the lead byte is 0xC0 | 3 = 0xC3 and the continuation byte 0x80 | 0x20 = 0xA0.
      char buf[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      s.append(buf, 2);
    }
    benchmark::DoNotOptimize(s.data());
  }
}
}  // namespace

BENCHMARK(append_text_quon)->Name("append_short_text/quon");
BENCHMARK(append_text_std)->Name("append_short_text/std");
BENCHMARK(append_ascii_char_quon)->Name("append_ascii_char/quon");
BENCHMARK(append_ascii_char_std)->Name("append_ascii_char/std");
BENCHMARK(append_two_byte_char_quon)->Name("append_two_byte_char/quon");
BENCHMARK(append_two_byte_char_std)->Name("append_two_byte_char/std");
