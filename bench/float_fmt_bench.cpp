// Float to text: shortest digits, fixed precisions and the exact bignum path,
// ours (through core::fmt::write into a stack buffer) against
// double-conversion, Dragonbox, std::to_chars, {fmt} and snprintf on the same
// random doubles.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/num/random.hpp"
#include "fixed_buffer.hpp"
#include "quon/prelude.hpp"

#ifdef QUON_BENCH_HAVE_FMT
#include <fmt/format.h>
#endif
#ifdef QUON_BENCH_HAVE_DOUBLE_CONVERSION
#include <double-conversion/double-conversion.h>
#endif
#ifdef QUON_BENCH_HAVE_DRAGONBOX
#include <dragonbox/dragonbox_to_chars.h>
#endif

using namespace quon::prelude;
namespace fmt_q = quon::core::fmt;

namespace {

// Must stay a power of two, because run() wraps its index with COUNT - 1 as a mask.
constexpr usize COUNT = 1024;

// Random bit patterns (any magnitude) and values of everyday size.
const std::vector<double> ANY = [] {
  // A fixed seed, so each formatter and each run sees the same values.
  num_test::Rng rng{42};
  std::vector<double> v;
  for (usize i = 0; i < COUNT; ++i) v.push_back(num_test::random_finite_double(rng));
  return v;
}();
const std::vector<double> EVERYDAY = [] {
  num_test::Rng rng{43};
  std::vector<double> v;
  // Divides an integer below 100,000,000 by one from 1 to 10,000: 12345678 over 1000 gives
  // 12345.678. Many quotients have no short decimal form, so digit counts vary.
  for (usize i = 0; i < COUNT; ++i)
    v.push_back(double(rng.below(100000000)) / double(1 + rng.below(10000)));
  return v;
}();

using Buffer = FixedBuffer<1200>;

// Runs `one(value, out)` over the values, one per iteration.
template <class F>
void run(benchmark::State& state, const std::vector<double>& values, F one) {
  // Scratch space for the peers; the quon cases ignore it and write to their own Buffer of the
  // same size. The widest fixed case, 300 fraction digits of a value below 1, needs 302
  // characters.
  char out[1200];
  usize i = 0;
  for (auto _ : state) {
    // The mask makes index 1024 wrap to 0 without a division. Each iteration formats one value, so
    // the reported time is an average over the whole set.
    one(values[i++ & (COUNT - 1)], out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

template <fmt_q::compile::Literal L>
void quon(benchmark::State& state, const std::vector<double>& values,
          fmt_q::FormatString<L> format) {
  Buffer buf;
  run(state, values, [&](double v, char*) {
    // The rewind is required: FixedBuffer appends without a bounds check, so output left from
    // earlier values would soon carry writes past its end.
    buf.len = 0;
    (void)fmt_q::write(buf, format, v);
    benchmark::DoNotOptimize(buf.bytes);
  });
}

void to_chars_shortest(benchmark::State& state, const std::vector<double>& values) {
  // Without a format argument, to_chars writes the shortest text that reads back as the same
  // double, at most 24 characters, and adds no terminator.
  run(state, values, [](double v, char* out) { std::to_chars(out, out + 64, v); });
}
void snprintf_17g(benchmark::State& state, const std::vector<double>& values) {
  // 17 significant digits are enough to restore any double but are not the shortest: 0.1 becomes
  // 0.10000000000000001. printf has no shortest mode, so this is the nearest equivalent.
  run(state, values, [](double v, char* out) { std::snprintf(out, 64, "%.17g", v); });
}

void shortest_any_quon(benchmark::State& s) { quon(s, ANY, "{}"_f); }
void shortest_any_exp_quon(benchmark::State& s) { quon(s, ANY, "{:e}"_f); }
void shortest_any_to_chars(benchmark::State& s) { to_chars_shortest(s, ANY); }
void shortest_any_snprintf(benchmark::State& s) { snprintf_17g(s, ANY); }
void shortest_everyday_quon(benchmark::State& s) { quon(s, EVERYDAY, "{}"_f); }
void shortest_everyday_to_chars(benchmark::State& s) { to_chars_shortest(s, EVERYDAY); }
void shortest_everyday_snprintf(benchmark::State& s) { snprintf_17g(s, EVERYDAY); }
BENCHMARK(shortest_any_quon)->Name("shortest/quon");
BENCHMARK(shortest_any_exp_quon)->Name("shortest_exp/quon");
BENCHMARK(shortest_any_to_chars)->Name("shortest/to_chars");
// The same function as the line above under a second name. Plain to_chars picks fixed or exponent
// form by length, so it serves as the peer in both groups.
BENCHMARK(shortest_any_to_chars)->Name("shortest_exp/to_chars");
BENCHMARK(shortest_any_snprintf)->Name("shortest/snprintf");
BENCHMARK(shortest_everyday_quon)->Name("shortest_everyday/quon");
BENCHMARK(shortest_everyday_to_chars)->Name("shortest_everyday/to_chars");
BENCHMARK(shortest_everyday_snprintf)->Name("shortest_everyday/snprintf");

#ifdef QUON_BENCH_HAVE_DOUBLE_CONVERSION
using double_conversion::DoubleToStringConverter;
void dc_shortest(benchmark::State& state, const std::vector<double>& values) {
  const DoubleToStringConverter& c = DoubleToStringConverter::EcmaScriptConverter();
  run(state, values, [&](double v, char* out) {
    // The builder writes straight into `out` and is told of only 64 bytes; Finalize adds the
    // terminator.
    double_conversion::StringBuilder b(out, 64);
    c.ToShortest(v, &b);
    b.Finalize();
  });
}
void shortest_any_dc(benchmark::State& s) { dc_shortest(s, ANY); }
void shortest_everyday_dc(benchmark::State& s) { dc_shortest(s, EVERYDAY); }
BENCHMARK(shortest_any_dc)->Name("shortest/double_conversion");
BENCHMARK(shortest_any_dc)->Name("shortest_exp/double_conversion");
BENCHMARK(shortest_everyday_dc)->Name("shortest_everyday/double_conversion");
#endif

#ifdef QUON_BENCH_HAVE_DRAGONBOX
void db_shortest(benchmark::State& state, const std::vector<double>& values) {
  // Dragonbox takes no buffer size, so `out` has to be large enough. It writes exponent form
  // whatever the magnitude, which makes its layout work differ from that of a plain "{}".
  run(state, values, [](double v, char* out) { jkj::dragonbox::to_chars(v, out); });
}
void shortest_any_db(benchmark::State& s) { db_shortest(s, ANY); }
void shortest_everyday_db(benchmark::State& s) { db_shortest(s, EVERYDAY); }
BENCHMARK(shortest_any_db)->Name("shortest/dragonbox");
BENCHMARK(shortest_everyday_db)->Name("shortest_everyday/dragonbox");
#endif

// format("{}", x) into a new string.
void format_quon(benchmark::State& state) {
  // The string is created and destroyed within the iteration, so both are timed. `quon::` still
  // names the namespace although a function template quon is in scope, because lookup before `::`
  // ignores functions.
  run(state, EVERYDAY, [](double v, char*) { benchmark::DoNotOptimize(quon::format("{}"_f, v)); });
}
BENCHMARK(format_quon)->Name("format/quon");
#ifdef QUON_BENCH_HAVE_FMT
void format_fmt(benchmark::State& state) {
  run(state, EVERYDAY, [](double v, char*) { benchmark::DoNotOptimize(fmt::format("{}", v)); });
}
BENCHMARK(format_fmt)->Name("format/fmt");
#endif

// Fixed precisions.
template <int P>
void fixed_to_chars(benchmark::State& state) {
  run(state, EVERYDAY,
      [](double v, char* out) { std::to_chars(out, out + 1200, v, std::chars_format::fixed, P); });
}
template <int P>
void fixed_snprintf(benchmark::State& state) {
  // The precision travels as an argument for the `*`, so snprintf reads P at run time.
  run(state, EVERYDAY, [](double v, char* out) { std::snprintf(out, 1200, "%.*f", P, v); });
}
void fixed2_quon(benchmark::State& s) { quon(s, EVERYDAY, "{:.2}"_f); }
void fixed6_quon(benchmark::State& s) { quon(s, EVERYDAY, "{:.6}"_f); }
BENCHMARK(fixed2_quon)->Name("fixed2/quon");
BENCHMARK(fixed_to_chars<2>)->Name("fixed2/to_chars");
BENCHMARK(fixed_snprintf<2>)->Name("fixed2/snprintf");
BENCHMARK(fixed6_quon)->Name("fixed6/quon");
BENCHMARK(fixed_to_chars<6>)->Name("fixed6/to_chars");
BENCHMARK(fixed_snprintf<6>)->Name("fixed6/snprintf");

// 300 fraction digits of values near 1e-300: a digit or two, past a long
// run of zeros.
const std::vector<double> TINY = [] {
  std::vector<double> v;
  // The values run from 1e-300 to just under 2e-300. At 300 fraction digits the last place is
  // worth 1e-300, so each rounds to 299 zeros followed by 1 or 2; 1.75e-300, at i = 768, ends in
  // 2.
  for (usize i = 0; i < COUNT; ++i) v.push_back(1e-300 * (1.0 + double(i) / COUNT));
  return v;
}();
void fixed300_quon(benchmark::State& s) { quon(s, TINY, "{:.300}"_f); }
void fixed300_snprintf(benchmark::State& state) {
  run(state, TINY, [](double v, char* out) { std::snprintf(out, 1200, "%.300f", v); });
}
BENCHMARK(fixed300_quon)->Name("fixed300/quon");
BENCHMARK(fixed300_snprintf)->Name("fixed300/snprintf");

// 40 significant digits: more than Grisu can vouch for, so Dragon answers.
void exact40_quon(benchmark::State& s) { quon(s, ANY, "{:.39e}"_f); }
void exact40_snprintf(benchmark::State& state) {
  run(state, ANY, [](double v, char* out) { std::snprintf(out, 1200, "%.39e", v); });
}
BENCHMARK(exact40_quon)->Name("dragon40/quon");
BENCHMARK(exact40_snprintf)->Name("dragon40/snprintf");

#ifdef QUON_BENCH_HAVE_DOUBLE_CONVERSION
// Digits only, without layout: double-conversion's bignum path.
template <DoubleToStringConverter::DtoaMode MODE, int DIGITS>
void dc_digits(benchmark::State& state, const std::vector<double>& values) {
  // DoubleToAscii leaves bare digits in `out` and reports the sign, the digit count and the
  // position of the decimal point separately, so no time goes into placing zeros or an exponent.
  run(state, values, [](double v, char* out) {
    bool sign;
    int length, point;
    DoubleToStringConverter::DoubleToAscii(v, MODE, DIGITS, out, 1200, &sign, &length, &point);
  });
}
// In FIXED mode the number counts digits after the point, matching "{:.300}".
void fixed300_dc(benchmark::State& s) { dc_digits<DoubleToStringConverter::FIXED, 300>(s, TINY); }
// In PRECISION mode the number counts all significant digits, so 40 here corresponds to ".39e" in
// the other two cases.
void exact40_dc(benchmark::State& s) { dc_digits<DoubleToStringConverter::PRECISION, 40>(s, ANY); }
BENCHMARK(fixed300_dc)->Name("fixed300/double_conversion");
BENCHMARK(exact40_dc)->Name("dragon40/double_conversion");
#endif

}  // namespace
