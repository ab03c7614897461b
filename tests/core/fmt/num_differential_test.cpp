// Integer formatting against the C++ and C libraries on many random values
// of every width: decimal and the radixes against std::to_chars, exponent
// form with a precision against snprintf's "%.*e".
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <random>

#include "core/fmt/support.hpp"

using namespace fmt_test;

namespace {

constexpr int ROUNDS = 20000;

// Random bits with a random length, so that every magnitude is well covered.
template <class U>
U random_bits(std::mt19937_64& rng) {
  constexpr unsigned BITS = sizeof(U) * 8;
  u128 wide = (u128(rng()) << 64) | rng();
  unsigned keep = static_cast<unsigned>(rng() % (BITS + 1));
  if (keep < 128) wide &= (u128(1) << keep) - 1;
  return static_cast<U>(wide);
}

template <class U>
std::string to_chars(U v, int base) {
  char buf[130];
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  return std::string(buf, r.ptr);
}

// 128-bit values, through general 128-bit division into 64-bit chunks.
std::string decimal128(u128 v) {
  constexpr u64 CHUNK = 10'000'000'000'000'000'000u;
  std::string out;
  do {
    std::string digits = to_chars(static_cast<u64>(v % CHUNK), 10);
    v /= CHUNK;
    if (v != 0) digits.insert(0, 19 - digits.size(), '0');
    out.insert(0, digits);
  } while (v != 0);
  return out;
}
std::string radix128(u128 v, int base) {
  std::string out;
  do {
    out.insert(out.begin(), "0123456789abcdef"[static_cast<unsigned>(v % base)]);
    v /= base;
  } while (v != 0);
  return out;
}

template <class T>
void check_width() {
  using U = quon::core::fmt::num::Unsigned<T>;
  std::mt19937_64 rng(sizeof(T) * 977 + (T(-1) < T(0)));
  for (int i = 0; i < ROUNDS; ++i) {
    U bits = random_bits<U>(rng);
    T v = static_cast<T>(bits);
    std::string want;
    if constexpr (sizeof(T) == 16) {
      bool negative = T(-1) < T(0) && (bits >> 127) != 0;
      want = negative ? "-" + decimal128(U(0) - bits) : decimal128(bits);
    } else {
      want = to_chars(v, 10);
    }
    ASSERT_EQ(str(format("{}"_f, v)), want);
    for (int base : {2, 8, 16}) {
      std::string digits =
          sizeof(T) == 16 ? radix128(bits, base) : to_chars(static_cast<u64>(bits), base);
      std::string got = base == 2   ? str(format("{:b}"_f, v))
                        : base == 8 ? str(format("{:o}"_f, v))
                                    : str(format("{:x}"_f, v));
      ASSERT_EQ(got, digits) << "base " << base;
    }
  }
}

TEST(NumDifferential, DecimalAndRadixesOfEveryWidth) {
  check_width<i8>();
  check_width<u8>();
  check_width<i16>();
  check_width<u16>();
  check_width<i32>();
  check_width<u32>();
  check_width<i64>();
  check_width<u64>();
  check_width<i128>();
  check_width<u128>();
}

// snprintf rounds exact ties to even where we round them up, so ties are
// left out: values below 2^53 are exact doubles, which makes the rest exact.
TEST(NumDifferential, ExponentWithPrecisionAgainstSnprintf) {
  std::mt19937_64 rng(53);
  for (int i = 0; i < ROUNDS; ++i) {
    u64 n = random_bits<u64>(rng) >> 11;
    usize precision = rng() % 18;
    std::string digits = to_chars(n, 10);
    if (digits.size() > precision + 1) {
      std::string dropped = digits.substr(precision + 1);
      if (dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos) continue;
    }
    char c[64];
    std::snprintf(c, sizeof c, "%.*e", static_cast<int>(precision), static_cast<double>(n));
    // "1.50e+03" -> "1.50e3"
    std::string want(c);
    usize e = want.find('e');
    int exponent = std::atoi(want.c_str() + e + 1);
    want = want.substr(0, e + 1) + std::to_string(exponent);
    ASSERT_EQ(str(format("{:.*e}"_f, precision, n)), want) << n << " precision " << precision;
  }
}

}  // namespace
