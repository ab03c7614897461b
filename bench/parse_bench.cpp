// Number parsing against std::from_chars and the C library's strtod/strtoull.
// Each case parses the same few thousand texts; throughput is in text bytes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/num/random.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace num = quon::core::num;

namespace {

using num_test::Rng;

// Builds fixed sets of number texts once at static initialization and times several parsers over
// them. The lambda behind `registered` pairs a set with a parser, and `run` parses the full set in
// each iteration and reports text bytes per second. Parsers within a case share one set, so their
// rates compare directly. The vectors are defined ahead of `registered`, as the benchmarks keep
// referring to them when they run later.
constexpr usize COUNT = 4096;

// The seed is fixed, so a set holds the same texts from run to run. `make` gets the generator by
// reference, and each call moves it on.
template <class Make>
std::vector<std::string> make_texts(Make make) {
  Rng rng{42};
  std::vector<std::string> texts;
  for (usize i = 0; i < COUNT; ++i) texts.push_back(make(rng));
  return texts;
}

// Random doubles in their shortest round-trip form.
const std::vector<std::string> SHORTEST = make_texts([](Rng& rng) {
  // `to_chars` writes no NUL, so the length comes from `r.ptr`. The longest shortest-form double,
  // such as -1.7976931348623157e+308, takes 24 characters and fits easily.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, num_test::random_finite_double(rng));
  return std::string(buf, r.ptr);
});
// 40 to 60 significant digits: more than a 64-bit mantissa holds.
const std::vector<std::string> LONG = make_texts([](Rng& rng) {
  char buf[128];
  // The precision is 40 to 59 digits after the point; with the one before it, that makes 41 to 60
  // significant digits. The longest text is about 67 characters, so `n` is never cut short by the
  // buffer.
  int n = std::snprintf(buf, sizeof buf, "%.*e", 40 + static_cast<int>(rng.next() % 20),
                        num_test::random_finite_double(rng));
  return std::string(buf, static_cast<usize>(n));
});
// Integers of 1 to 19 digits, as floats.
const std::vector<std::string> INTEGRAL =
    make_texts([](Rng& rng) { return std::to_string(rng.next() >> (rng.next() % 64)); });
const std::vector<std::string> U64 = INTEGRAL;
// The cast comes before the shift, so negative values keep their sign: -8 >> 1 gives -4. The shift
// varies the digit count.
const std::vector<std::string> I32 = make_texts(
    [](Rng& rng) { return std::to_string(static_cast<i32>(rng.next()) >> (rng.next() % 32)); });

usize total_bytes(const std::vector<std::string>& texts) {
  usize n = 0;
  for (const std::string& s : texts) n += s.size();
  return n;
}

template <class Parse>
void run(benchmark::State& state, const std::vector<std::string>& texts, Parse parse) {
  for (auto _ : state) {
    for (const std::string& s : texts) benchmark::DoNotOptimize(parse(s));
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * total_bytes(texts)));
}

// Skips UTF-8 validation, which is sound for these texts because they hold only ASCII. The result
// points into `s`, which has to outlive it.
Str str(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }

// On failure `std::from_chars` leaves `v` untouched, so the result is 0, in line with the
// `unwrap_or(0)` of the quon cases. The floating-point overload takes a format where the integer
// one takes a base, hence the compile-time branch.
template <class T>
T from_chars(const std::string& s, int base = 10) {
  T v{};
  if constexpr (std::is_floating_point_v<T>)
    std::from_chars(s.data(), s.data() + s.size(), v);
  else
    std::from_chars(s.data(), s.data() + s.size(), v, base);
  return v;
}

// Float cases: ours, from_chars and strtod on the same texts.
void register_float(const char* name, const std::vector<std::string>& texts) {
  std::string n = name;
  benchmark::RegisterBenchmark((n + "/quon").c_str(), [&texts](benchmark::State& s) {
    run(s, texts, [](const std::string& t) { return num::parse<double>(str(t)).unwrap_or(0); });
  });
  benchmark::RegisterBenchmark((n + "/from_chars").c_str(), [&texts](benchmark::State& s) {
    run(s, texts, [](const std::string& t) { return from_chars<double>(t); });
  });
  benchmark::RegisterBenchmark((n + "/strtod").c_str(), [&texts](benchmark::State& s) {
    run(s, texts, [](const std::string& t) { return std::strtod(t.c_str(), nullptr); });
  });
}

[[maybe_unused]] const int registered = [] {
  register_float("f64_shortest", SHORTEST);
  register_float("f64_long", LONG);
  register_float("f64_integral", INTEGRAL);
  // These texts were written from doubles, so they can carry 17 significant digits, more than a
  // float needs.
  benchmark::RegisterBenchmark("f32_shortest/quon", [](benchmark::State& s) {
    run(s, SHORTEST, [](const std::string& t) { return num::parse<float>(str(t)).unwrap_or(0); });
  });
  benchmark::RegisterBenchmark("f32_shortest/from_chars", [](benchmark::State& s) {
    run(s, SHORTEST, [](const std::string& t) { return from_chars<float>(t); });
  });
  benchmark::RegisterBenchmark("f32_shortest/strtof", [](benchmark::State& s) {
    run(s, SHORTEST, [](const std::string& t) { return std::strtof(t.c_str(), nullptr); });
  });

  benchmark::RegisterBenchmark("u64/quon", [](benchmark::State& s) {
    run(s, U64, [](const std::string& t) { return num::parse<u64>(str(t)).unwrap_or(0); });
  });
  benchmark::RegisterBenchmark("u64/from_chars", [](benchmark::State& s) {
    run(s, U64, [](const std::string& t) { return from_chars<u64>(t); });
  });
  benchmark::RegisterBenchmark("u64/strtoull", [](benchmark::State& s) {
    run(s, U64, [](const std::string& t) { return std::strtoull(t.c_str(), nullptr, 10); });
  });
  benchmark::RegisterBenchmark("i32/quon", [](benchmark::State& s) {
    run(s, I32, [](const std::string& t) { return num::parse<i32>(str(t)).unwrap_or(0); });
  });
  benchmark::RegisterBenchmark("i32/from_chars", [](benchmark::State& s) {
    run(s, I32, [](const std::string& t) { return from_chars<i32>(t); });
  });
  // `strtol` returns a long; where that is 64 bits wide it makes no 32-bit range check, unlike the
  // other two i32 parsers.
  benchmark::RegisterBenchmark("i32/strtol", [](benchmark::State& s) {
    run(s, I32, [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); });
  });
  return 0;
}();

}  // namespace
