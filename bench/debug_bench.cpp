// Debug output: escaped text and the builders, against {fmt}'s "{:?}" and
// its range formatting.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quon/prelude.hpp"

#if QUON_BENCH_HAVE_FMT
#include <fmt/format.h>
#include <fmt/ranges.h>
#endif

using namespace quon::prelude;
namespace qfmt = quon::core::fmt;

namespace {

// Appends whole copies until at least `bytes` are reached, so the result may be longer: the
// 31-byte ASCII piece repeats 133 times, giving 4123 bytes for a request of 4096. Never cutting a
// copy keeps multi-byte characters intact. `piece` must not be empty, or a nonzero request would
// never be met.
std::string repeat(const std::string& piece, usize bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

// Mostly plain ASCII with a line feed and a quote now and then.
const std::string ASCII_TEXT = repeat("The quick brown fox said \"hi\".\n", 4096);
// Greek and Japanese with an escape now and then.
const std::string UNICODE_TEXT = repeat("αβγ δεζ ηθι — 日本語のテキスト\t", 4096);

struct Foo {
  i32 a;
  Str b;
};

}  // namespace

template <>
struct quon::core::fmt::Debug<Foo> {
  // Passes the type name, then each field's name and value, to the formatter in one call. The
  // {fmt} case below spells out the same struct by hand.
  static Result fmt(const Foo& v, Formatter& f) {
    return f.debug_struct_field2_finish("Foo", "a", v.a, "b", v.b);
  }
};

namespace {

// The text is a template parameter by reference, which requires an object with static storage;
// each text gets its own instantiation.
template <const std::string& TEXT>
void str_debug_quon(benchmark::State& state) {
  // Skipping validation relies on the input being UTF-8, which holds because the text is made of
  // complete copies of a valid literal.
  Str s = Str::from_utf8_unchecked(TEXT.data(), TEXT.size());
  String out;
  for (auto _ : state) {
    // Each pass begins with empty output, so the text does not pile up across iterations.
    out.clear();
    (void)qfmt::write(out, "{:?}"_f, s);
    benchmark::DoNotOptimize(out.as_str().as_ptr());
  }
  // Throughput counts input bytes; the escaped output is longer.
  state.SetBytesProcessed(state.iterations() * TEXT.size());
}

void debug_struct_quon(benchmark::State& state) {
  Foo foo{42, "x"};
  String out;
  for (auto _ : state) {
    out.clear();
    (void)qfmt::write(out, "{:?}"_f, foo);
    benchmark::DoNotOptimize(out.as_str().as_ptr());
  }
}

void debug_list_quon(benchmark::State& state) {
  std::vector<i32> v(64);
  // Multiples of 37 from 0 to 2331, so the list mixes numbers of one to four digits.
  for (usize i = 0; i < v.size(); ++i) v[i] = static_cast<i32>(i * 37);
  auto s = Slice<const i32>::from_raw_parts(v.data(), v.size());
  String out;
  for (auto _ : state) {
    out.clear();
    (void)qfmt::write(out, "{:?}"_f, s);
    benchmark::DoNotOptimize(out.as_str().as_ptr());
  }
}

#if QUON_BENCH_HAVE_FMT
template <const std::string& TEXT>
void str_debug_fmt(benchmark::State& state) {
  fmt::memory_buffer out;
  for (auto _ : state) {
    out.clear();
    fmt::format_to(std::back_inserter(out), "{:?}", TEXT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * TEXT.size());
}

void debug_struct_fmt(benchmark::State& state) {
  Foo foo{42, "x"};
  // {fmt} is given a standard view of the same bytes. It is made outside the loop, so the
  // conversion is not timed.
  std::string_view b(foo.b.as_chars(), foo.b.len());
  fmt::memory_buffer out;
  for (auto _ : state) {
    out.clear();
    // Doubled braces print as single ones, giving Foo { a: 42, b: "x" }. Only `b` uses the debug
    // form, for its quotes and escapes.
    fmt::format_to(std::back_inserter(out), "Foo {{ a: {}, b: {:?} }}", foo.a, b);
    benchmark::DoNotOptimize(out.data());
  }
}

void debug_list_fmt(benchmark::State& state) {
  std::vector<i32> v(64);
  for (usize i = 0; i < v.size(); ++i) v[i] = static_cast<i32>(i * 37);
  fmt::memory_buffer out;
  for (auto _ : state) {
    out.clear();
    fmt::format_to(std::back_inserter(out), "{}", v);
    benchmark::DoNotOptimize(out.data());
  }
}
#endif

}  // namespace

BENCHMARK(str_debug_quon<ASCII_TEXT>)->Name("str_debug_ascii/quon");
BENCHMARK(str_debug_quon<UNICODE_TEXT>)->Name("str_debug_unicode/quon");
BENCHMARK(debug_struct_quon)->Name("debug_struct/quon");
BENCHMARK(debug_list_quon)->Name("debug_list/quon");
#if QUON_BENCH_HAVE_FMT
BENCHMARK(str_debug_fmt<ASCII_TEXT>)->Name("str_debug_ascii/fmt");
BENCHMARK(str_debug_fmt<UNICODE_TEXT>)->Name("str_debug_unicode/fmt");
BENCHMARK(debug_struct_fmt)->Name("debug_struct/fmt");
BENCHMARK(debug_list_fmt)->Name("debug_list/fmt");
#endif
