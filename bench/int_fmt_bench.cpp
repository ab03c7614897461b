// Integer Display into a stack buffer: our engine ("{}" through
// core::fmt::write) against {fmt} and std::to_chars, for small and large
// values of several widths.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>

#include "fixed_buffer.hpp"
#include "quon/prelude.hpp"

#ifdef QUON_BENCH_HAVE_FMT
#include <fmt/format.h>
#endif

using namespace quon::prelude;
namespace fmt_q = quon::core::fmt;

namespace {

using Buffer = FixedBuffer<64>;

// Eight values around `base`, cycled so that the branch pattern is not fixed.
template <class T>
struct Values {
  // The cases pick an item with `i++ & 7`, which works only for a length of eight; a new length
  // needs a new mask.
  T items[8];
  explicit Values(T base) {
    // Steps down by 7, so a base of -42 gives -42, -49 and so on to -91.
    for (int i = 0; i < 8; ++i) items[i] = static_cast<T>(base - static_cast<T>(i * 7));
  }
};

template <class T>
void quon_display(benchmark::State& state, T base) {
  Values<T> v(base);
  Buffer buf;
  usize i = 0;
  for (auto _ : state) {
    // One buffer serves the whole run, so its length is set back before each number.
    buf.len = 0;
    (void)fmt_q::write(buf, "{}"_f, v.items[i++ & 7]);
    benchmark::DoNotOptimize(buf.bytes);
  }
}

template <class T>
void to_chars(benchmark::State& state, T base) {
  Values<T> v(base);
  char buf[64];
  usize i = 0;
  for (auto _ : state) {
    // `to_chars` writes no terminator; `r.ptr`, one past the last digit, is the only record of the
    // length.
    auto r = std::to_chars(buf, buf + sizeof buf, v.items[i++ & 7]);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::DoNotOptimize(buf);
  }
}

// C++ has no 128-bit literals, so the value is put together from two halves. The cast comes before
// the shift because shifting a 64-bit value by 64 is undefined.
constexpr u128 U128_LARGE = (u128(0x8AC7230489E80000) << 64) | 12345;  // about 2.5e38

#ifdef QUON_BENCH_HAVE_FMT
template <class T>
void fmt_format_int(benchmark::State& state, T base) {
  Values<T> v(base);
  usize i = 0;
  for (auto _ : state) {
    // `format_int` converts in its constructor into a buffer of its own, so no outside buffer is
    // passed.
    fmt::format_int text(v.items[i++ & 7]);
    benchmark::DoNotOptimize(text.data());
  }
}

template <class T>
void fmt_format_to(benchmark::State& state, T base) {
  Values<T> v(base);
  char buf[64];
  usize i = 0;
  for (auto _ : state) {
    char* end = fmt::format_to(buf, "{}", v.items[i++ & 7]);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(buf);
  }
}

#endif

template <class T>
void register_case(const std::string& name, T base) {
  auto add = [&](const char* peer, void (*run)(benchmark::State&, T)) {
    // Captures `run` and `base` by value, because the benchmark runs long after `register_case`
    // has returned.
    benchmark::RegisterBenchmark((name + "/" + peer).c_str(),
                                 [=](benchmark::State& s) { run(s, base); });
  };
  add("quon", quon_display<T>);
  // Drops the 16-byte `u128`; as `if constexpr` in a template, it also keeps `to_chars<u128>` from
  // being instantiated.
  if constexpr (sizeof(T) <= 8) add("to_chars", to_chars<T>);
#ifdef QUON_BENCH_HAVE_FMT
  if constexpr (sizeof(T) <= 8) add("fmt_format_int", fmt_format_int<T>);
  add("fmt_format_to", fmt_format_to<T>);
#endif
}

// Exists for its initializer, which registers the cases before `main` runs them.
const int REGISTERED = [] {
  register_case<u32>("u32_small", 42);
  register_case<u32>("u32_large", 4000000000u);
  register_case<u64>("u64_small", 42);
  register_case<u64>("u64_large", 18000000000000000000u);
  register_case<i64>("i64_small", -42);
  register_case<i64>("i64_large", -9000000000000000000);
  register_case<u128>("u128_small", 42);
  register_case<u128>("u128_large", U128_LARGE);
  return 0;
}();

}  // namespace
