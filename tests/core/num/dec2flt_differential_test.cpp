// Float parsing against the C library's strtod/strtof, which glibc rounds
// correctly: every generated literal must give the same bits.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/num/random.hpp"
#include "quon/core/num/dec2flt.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::num::dec2flt::dec2flt;

namespace {

using num_test::random_finite_double;
using num_test::random_finite_float;
using num_test::Rng;

template <class F>
struct Oracle;
template <>
struct Oracle<double> {
  using Bits = u64;
  static double parse(const char* s, char** end) { return std::strtod(s, end); }
};
template <>
struct Oracle<float> {
  using Bits = u32;
  static float parse(const char* s, char** end) { return std::strtof(s, end); }
};

template <class F>
typename Oracle<F>::Bits bits_of(F v) {
  typename Oracle<F>::Bits b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Compares one literal; reports at most a few mismatches per test.
template <class F>
class Checker {
 public:
  ~Checker() { EXPECT_EQ(failures_, 0u) << "of " << checked_ << " literals"; }

  void check(const std::string& text) {
    ++checked_;
    auto ours = dec2flt<F>(Str::from_utf8_unchecked(text.data(), text.size()));
    char* end = nullptr;
    F want = Oracle<F>::parse(text.c_str(), &end);
    bool accepted = !text.empty() && end == text.c_str() + text.size();
    bool same = ours.is_ok() == accepted;
    if (same && accepted) {
      F got = ours.unwrap_unchecked();
      same = std::isnan(want) ? std::isnan(got) && std::signbit(got) == std::signbit(want)
                              : bits_of(got) == bits_of(want);
    }
    if (!same && ++failures_ <= 10) {
      ADD_FAILURE() << "literal \"" << text << "\": ours "
                    << (ours.is_ok() ? std::to_string(ours.unwrap_unchecked()) : "error")
                    << ", strtod " << (accepted ? std::to_string(want) : "rejects");
    }
  }

 private:
  usize checked_ = 0;
  usize failures_ = 0;
};

std::string printf_string(const char* format, int precision, auto value) {
  char buf[1400];
  int n = std::snprintf(buf, sizeof buf, format, precision, value);
  return std::string(buf, static_cast<usize>(n));
}

// "d.ddde±x" with trailing zeros of the digits removed.
std::string strip_trailing_zeros(std::string s) {
  usize e = s.find('e');
  usize last = s.find_last_not_of('0', e - 1);
  if (s[last] == '.') --last;
  return s.substr(0, last + 1) + s.substr(e);
}

// Random digits with a point somewhere and an exponent in [lo, hi].
std::string random_literal(Rng& rng, usize digits, int lo, int hi) {
  std::string s;
  usize point = rng.below(digits + 1);
  for (usize i = 0; i < digits; ++i) {
    if (i == point) s += '.';
    s += static_cast<char>('0' + rng.below(10));
  }
  s += 'e' + std::to_string(lo + static_cast<int>(rng.below(static_cast<u64>(hi - lo + 1))));
  return s;
}

// The exact decimal expansion of the point halfway between `x` and the next
// float up, then the same nudged just above and just below.
template <class F>
void check_halfway(Checker<F>& c, F x) {
  std::string mid;
  if constexpr (sizeof(F) == 8) {
    long double m = (static_cast<long double>(x) +
                     static_cast<long double>(std::nextafter(x, static_cast<double>(INFINITY)))) /
                    2;
    mid = strip_trailing_zeros(printf_string("%.*Le", 1100, m));
  } else {
    double m = (static_cast<double>(x) + static_cast<double>(std::nextafter(x, INFINITY))) / 2;
    mid = strip_trailing_zeros(printf_string("%.*e", 200, m));
  }
  usize e = mid.find('e');
  c.check(mid);
  c.check(mid.substr(0, e) + "000001" + mid.substr(e));      // above: rounds away
  if (e > 2) c.check(mid.substr(0, e - 1) + mid.substr(e));  // below: a digit 5 dropped
}

template <class F>
void run_differential(u64 seed, usize scale) {
  constexpr bool is_double = sizeof(F) == 8;
  Checker<F> c;
  Rng rng{seed};
  auto random_value = [&]() -> F {
    if constexpr (is_double)
      return random_finite_double(rng);
    else
      return random_finite_float(rng);
  };
  const int round_trip_digits = is_double ? 17 : 9;

  // Random bit patterns, shortest-ish and with 1 to 40 significant digits.
  for (usize i = 0; i < 60 * scale; ++i) {
    F x = random_value();
    c.check(printf_string("%.*g", round_trip_digits, static_cast<double>(x)));
    c.check(printf_string("%.*e", static_cast<int>(rng.below(40)), static_cast<double>(x)));
  }
  // Subnormals.
  for (usize i = 0; i < 10 * scale; ++i) {
    u64 fraction = rng.next() & (is_double ? (u64(1) << 52) - 1 : (u64(1) << 23) - 1);
    F x;
    if constexpr (is_double) {
      std::memcpy(&x, &fraction, 8);
    } else {
      u32 b = static_cast<u32>(fraction);
      std::memcpy(&x, &b, 4);
    }
    c.check(printf_string("%.*g", round_trip_digits, static_cast<double>(x)));
    c.check(printf_string("%.*e", static_cast<int>(rng.below(25)), static_cast<double>(x)));
  }
  // Exact ties and their neighbours, anywhere in the range.
  for (usize i = 0; i < scale / 2; ++i) {
    F x = std::fabs(random_value());
    if (x == (is_double ? DBL_MAX : FLT_MAX)) continue;
    check_halfway(c, x);
  }
  // Short literals in every decade, and near the ends of the range.
  const int max_exp = is_double ? 310 : 40;
  const int min_exp = is_double ? -345 : -66;
  for (usize i = 0; i < 30 * scale; ++i) {
    c.check(random_literal(rng, 1 + rng.below(25), min_exp, max_exp));
    c.check(random_literal(rng, 1 + rng.below(20), max_exp - 15, max_exp));
    c.check(random_literal(rng, 1 + rng.below(20), min_exp, min_exp + 30));
  }
  // Hundreds of digits.
  for (usize i = 0; i < scale; ++i) c.check(random_literal(rng, 100 + rng.below(700), -40, 40));
  // Integers written as floats, plain and with an exponent.
  for (usize i = 0; i < 10 * scale; ++i) {
    u64 n = rng.next() >> rng.below(64);
    c.check(std::to_string(n));
    c.check(std::to_string(n % 100000) + "e" + std::to_string(rng.below(40)));
  }
  // The signed forms go through the same code; spot-check them.
  for (usize i = 0; i < 5 * scale; ++i) {
    std::string s = printf_string("%.*g", round_trip_digits, static_cast<double>(random_value()));
    c.check(s[0] == '-' ? "+" + s.substr(1) : "-" + s);
  }
}

TEST(Dec2fltDifferential, DoubleMatchesStrtod) { run_differential<double>(1, 2000); }
TEST(Dec2fltDifferential, FloatMatchesStrtof) { run_differential<float>(2, 2000); }

// Hand-picked boundaries: ties at the ends of the range go to even, which is
// infinity above the largest float and zero below the smallest subnormal.
TEST(Dec2fltDifferential, RangeBoundaries) {
  Checker<double> d;
  // clang-format off
  for (const char* s :
       {"1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946"
        "649017977587207096330286416692887910946555547851940402630657488671505820681908902000"
        "708383676273854845817711531764475730270069855571366959622842914819860834936475292719"
        "074168444365510704342711559699508093042880177904174497792",
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946"
        "649017977587207096330286416692887910946555547851940402630657488671505820681908902000"
        "708383676273854845817711531764475730270069855571366959622842914819860834936475292719"
        "074168444365510704342711559699508093042880177904174497791",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9406564584124654e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "2.47032822920623272e-324",
        "3e-324", "1e-400", "1e400", "1e23", "8.589973e9", "9007199254740993",
        "9007199254740992.5", "100000000000000000000000", "1e-999999999", "1e999999999",
        "0.0", "-0", "0e999999"})
    d.check(s);
  // clang-format on
  Checker<float> f;
  for (const char* s :
       {"3.4028235e38", "3.4028236e38", "340282356779733661637539395458142568448",
        "340282356779733661637539395458142568447", "1.17549435e-38", "1.4e-45", "7.0064923e-46",
        "7.006492321624085354618647916449580656401e-46",
        "7.006492321624085354618647916449580656402e-46", "16777217", "1e-50", "1e39"})
    f.check(s);
}

// Random strings over the literal alphabet: both must agree on what is a
// literal, and on its value.
TEST(Dec2fltDifferential, SyntaxAgrees) {
  Checker<double> c;
  Rng rng{3};
  const char alphabet[] = "0123456789.eE+-infatyINFATY";
  for (usize i = 0; i < 100000; ++i) {
    std::string s;
    usize len = rng.below(9);
    for (usize k = 0; k < len; ++k) s += alphabet[rng.below(sizeof alphabet - 1)];
    c.check(s);
  }
  for (const char* s : {"inf", "-INF", "+Infinity", "iNfInItY", "nan", "-NaN", "+nan", "infinit",
                        "infinityy", "nan1", "in", "1.", ".5", "+.5e-3", ".", "e5", "1e", "1e+"})
    c.check(s);
}

}  // namespace
