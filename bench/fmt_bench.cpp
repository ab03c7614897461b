// The formatting engine end to end: a format string with two values, and a
// padded short text, into a new string (snprintf into a stack buffer); an
// integer and a text into a new string and into a reused one. The text is
// longer than a small `std::string` holds in place, so both sides allocate.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "quon/prelude.hpp"

#ifdef QUON_BENCH_HAVE_FMT
#include <fmt/format.h>
#endif

using namespace quon::prelude;

namespace {

// Times one formatting call per loop pass, with peers that do the same work registered under a
// shared name before the slash. The inputs are set up outside the loop and passed through
// `DoNotOptimize` on each pass, so the compiler must treat them as unknown and cannot fold the
// text into a constant. The result goes through it too, which keeps the formatting from being
// dropped as unused. The {fmt} peers are built only when `QUON_BENCH_HAVE_FMT` is defined.
void two_values_quon(benchmark::State& state) {
  i32 a = 12345, b = -678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    String s = format("{} {}"_f, a, b);
    benchmark::DoNotOptimize(s.as_str().as_chars());
  }
}
BENCHMARK(two_values_quon)->Name("format_two_ints/quon");

void two_values_snprintf(benchmark::State& state) {
  i32 a = 12345, b = -678;
  // "12345 -678" is 10 characters plus the terminator, so 32 bytes hold it without truncation.
  char buf[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    std::snprintf(buf, sizeof buf, "%d %d", a, b);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(two_values_snprintf)->Name("format_two_ints/snprintf");

void padded_text_quon(benchmark::State& state) {
  Str text = "abc";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    // Width 10 with `>` puts seven spaces before "abc".
    String s = format("{:>10}"_f, text);
    benchmark::DoNotOptimize(s.as_str().as_chars());
  }
}
BENCHMARK(padded_text_quon)->Name("pad_right_10/quon");

// 19 characters, so "12345 requests per second" comes to 5 + 1 + 19 = 25.
constexpr char TEXT[] = "requests per second";

void int_text_quon(benchmark::State& state) {
  i32 n = 12345;
  Str text = TEXT;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(text);
    String s = format("{} {}"_f, n, text);
    benchmark::DoNotOptimize(s.as_str().as_chars());
  }
}
BENCHMARK(int_text_quon)->Name("format_int_text/quon");

void int_text_reused_quon(benchmark::State& state) {
  i32 n = 12345;
  Str text = TEXT;
  String s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(text);
    // The string lives outside the loop, so it is emptied here to make each pass start from length
    // zero.
    s.clear();
    (void)quon::core::fmt::write(s, "{} {}"_f, n, text);
    benchmark::DoNotOptimize(s.as_str().as_chars());
  }
}
BENCHMARK(int_text_reused_quon)->Name("format_int_text_reused/quon");

void padded_text_snprintf(benchmark::State& state) {
  const char* text = "abc";
  char buf[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    // `%10s` aligns to the right by default, which gives the same ten characters as `{:>10}`.
    std::snprintf(buf, sizeof buf, "%10s", text);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(padded_text_snprintf)->Name("pad_right_10/snprintf");

#ifdef QUON_BENCH_HAVE_FMT
void two_values_fmt(benchmark::State& state) {
  int a = 12345, b = -678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    std::string s = fmt::format("{} {}", a, b);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(two_values_fmt)->Name("format_two_ints/fmt");

void padded_text_fmt(benchmark::State& state) {
  // The view finds its length once, here, outside the timed loop.
  fmt::string_view text = "abc";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    std::string s = fmt::format("{:>10}", text);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(padded_text_fmt)->Name("pad_right_10/fmt");

void int_text_fmt(benchmark::State& state) {
  int n = 12345;
  fmt::string_view text = TEXT;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(text);
    std::string s = fmt::format("{} {}", n, text);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(int_text_fmt)->Name("format_int_text/fmt");

void int_text_reused_fmt(benchmark::State& state) {
  int n = 12345;
  fmt::string_view text = TEXT;
  std::string s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(text);
    // `back_inserter` appends, so without this clear the string would grow by 25 characters on
    // each pass.
    s.clear();
    fmt::format_to(std::back_inserter(s), "{} {}", n, text);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(int_text_reused_fmt)->Name("format_int_text_reused/fmt");
#endif

}  // namespace
