// Float formatting against outside oracles on random bit patterns: shortest
// digits against std::to_chars, exact digits against glibc's printf (exact,
// ties to even), round trips through the library's parser, and Grisu against
// Dragon wherever Grisu answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/num/random.hpp"
#include "quon/core/num/flt2dec.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace fmt = quon::core::fmt;
namespace flt2dec = quon::core::num::flt2dec;
namespace grisu = flt2dec::strategy::grisu;
namespace dragon = flt2dec::strategy::dragon;

namespace {

using num_test::random_finite_double;
using num_test::random_finite_float;
using num_test::Rng;

// A sink into a fixed buffer, so that rendering costs no allocation.
struct Text final : fmt::Write {
  char bytes[1600];
  usize len = 0;
  fmt::Result write_str(Str s) override {
    if (len + s.len() > sizeof bytes) return Err(fmt::Error{});
    std::memcpy(bytes + len, s.as_chars(), s.len());
    len += s.len();
    return Ok();
  }
  std::string string() const { return std::string(bytes, len); }
  Str view() const { return Str::from_utf8_unchecked(bytes, len); }
};

template <fmt::compile::Literal L, class... A>
Text render(fmt::FormatString<L> format, const A&... args) {
  Text t;
  EXPECT_TRUE(fmt::write(t, format, args...).is_ok());
  return t;
}

// The digits (sign dropped) and the exponent of a scientific rendering, whatever its style
// ("1.5e3", "1.5e+03").
struct Sci {
  std::string digits;
  int exp;
  bool operator==(const Sci&) const = default;
};
Sci split_sci(const std::string& s) {
  usize e = s.find_first_of("eE");
  std::string mant = s.substr(0, e);
  mant.erase(std::remove(mant.begin(), mant.end(), '.'), mant.end());
  if (mant[0] == '-') mant.erase(0, 1);
  return {mant, std::stoi(s.substr(e + 1))};
}

template <class F>
u64 bits_of(F v) {
  if constexpr (sizeof(F) == 8) {
    return std::bit_cast<u64>(v);
  } else {
    return std::bit_cast<u32>(v);
  }
}

// The digits one unit in the last place up ("1299" -> "1300", "99" -> "10"
// with the exponent raised).
Sci round_up(Sci s) {
  usize i = s.digits.size();
  while (i > 0 && s.digits[i - 1] == '9') s.digits[--i] = '0';
  if (i == 0) {
    s.digits = "1" + s.digits.substr(0, s.digits.size() - 1);
    ++s.exp;
  } else {
    ++s.digits[i - 1];
  }
  return s;
}

// Whether v lies exactly halfway between `digits` and the next candidate up:
// its exact expansion is those digits followed by a single 5.
template <class F>
bool is_tie_above(F v, const Sci& digits) {
  char exact[1600];
  std::snprintf(exact, sizeof exact, "%.800e", double(v));
  Sci e = split_sci(exact);
  e.digits.erase(e.digits.find_last_not_of('0') + 1);
  return e.exp == digits.exp && e.digits == digits.digits + "5";
}

// Shortest digits equal to_chars', except that a value exactly halfway
// between two shortest candidates rounds up where to_chars picks the even one.
template <class F>
void check_shortest(F v, int& failures) {
  char want[64];
  auto r = std::to_chars(want, want + sizeof want, v, std::chars_format::scientific);
  Sci theirs = split_sci(std::string(want, r.ptr));
  Text ours = render("{:e}"_f, v);
  Sci got = split_sci(ours.string());
  bool agree = got == theirs || (is_tie_above(v, theirs) && got == round_up(theirs));
  if (!agree && failures++ < 5)
    ADD_FAILURE() << "{:e} " << ours.string() << " vs to_chars " << want;
  for (const Text& t : {ours, render("{}"_f, v), render("{:?}"_f, v)}) {
    auto back = quon::core::num::parse<F>(t.view());
    if ((back.is_err() || bits_of(back.unwrap_unchecked()) != bits_of(v)) && failures++ < 5)
      ADD_FAILURE() << t.string() << " does not read back";
  }
}

TEST(Shortest, DoublesMatchToCharsAndReadBack) {
  Rng rng{1};
  int failures = 0;
  for (int i = 0; i < 60000; ++i) check_shortest(random_finite_double(rng), failures);
  // Short decimals, where ties between candidates are likeliest.
  for (int i = 0; i < 20000; ++i) check_shortest(double(rng.below(1000000)) / 1000.0, failures);
  EXPECT_EQ(failures, 0);
}

TEST(Shortest, FloatsMatchToCharsAndReadBack) {
  Rng rng{2};
  int failures = 0;
  for (int i = 0; i < 60000; ++i) check_shortest(random_finite_float(rng), failures);
  EXPECT_EQ(failures, 0);
}

// printf's digits for `{:.p}` and `{:.pe}`; printf writes the exponent as
// "e+03", so the forms are compared split.
void check_exact(double v, int p, int& failures) {
  char want[1600];
  std::snprintf(want, sizeof want, "%.*f", p, v);
  Text fixed = render("{:.*}"_f, usize(p), v);
  if (fixed.string() != want && failures++ < 5)
    ADD_FAILURE() << "{:." << p << "} " << fixed.string() << " vs printf " << want;
  std::snprintf(want, sizeof want, "%.*e", p, v);
  Text sci = render("{:.*e}"_f, usize(p), v);
  bool negative = want[0] == '-';
  if ((split_sci(sci.string()) != split_sci(want) || (sci.bytes[0] == '-') != negative) &&
      failures++ < 5)
    ADD_FAILURE() << "{:." << p << "e} " << sci.string() << " vs printf " << want;
}

TEST(Exact, DoublesMatchPrintf) {
  Rng rng{3};
  int failures = 0;
  for (int i = 0; i < 30000; ++i)
    check_exact(random_finite_double(rng), int(rng.below(25)), failures);
  // Values near one, where fixed precision keeps many digits, and ties.
  for (int i = 0; i < 20000; ++i) {
    double v = double(i64(rng.below(2000000)) - 1000000) / double(u64(1) << rng.below(12));
    check_exact(v, int(rng.below(8)), failures);
  }
  // Every digit of tiny values.
  for (int i = 0; i < 200; ++i)
    check_exact(random_finite_double(rng) * 1e-290, 300 + int(rng.below(800)), failures);
  EXPECT_EQ(failures, 0);
}

TEST(Exact, FloatsMatchPrintf) {
  Rng rng{4};
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = random_finite_float(rng);
    int p = int(rng.below(20));
    char want[128];
    std::snprintf(want, sizeof want, "%.*e", p, double(v));
    Text sci = render("{:.*e}"_f, usize(p), v);
    if (split_sci(sci.string()) != split_sci(want) && failures++ < 5)
      ADD_FAILURE() << sci.string() << " vs printf " << want;
  }
  EXPECT_EQ(failures, 0);
}

std::string text(flt2dec::Digits d) {
  return std::string(reinterpret_cast<const char*>(d.digits.as_ptr()), d.digits.len()) + "e" +
         std::to_string(d.k);
}

TEST(GrisuAgainstDragon, SameDigitsWheneverGrisuAnswers) {
  Rng rng{5};
  int failures = 0;
  for (int i = 0; i < 40000; ++i) {
    double v = random_finite_double(rng);
    auto decoded = flt2dec::decode(v).full;
    if (decoded.kind != flt2dec::FullDecoded::Kind::Finite) continue;
    const flt2dec::Decoded& d = decoded.finite;
    u8 gbuf[1024], dbuf[1024];
    Option<flt2dec::Digits> g = grisu::format_shortest_opt(d, Slice<u8>(gbuf).slice_to(17));
    if (g.is_some()) {
      std::string want = text(dragon::format_shortest(d, Slice<u8>(dbuf).slice_to(17)));
      if (text(g.unwrap()) != want && failures++ < 5)
        ADD_FAILURE() << "shortest " << v << ": " << text(g.unwrap()) << " vs " << want;
    }
    usize len = 1 + rng.below(40);
    i16 limit = rng.below(2) ? i16(-32768) : i16(i64(rng.below(700)) - 350);
    Option<flt2dec::Digits> ge = grisu::format_exact_opt(d, Slice<u8>(gbuf).slice_to(len), limit);
    if (ge.is_some()) {
      std::string want = text(dragon::format_exact(d, Slice<u8>(dbuf).slice_to(len), limit));
      if (text(ge.unwrap()) != want && failures++ < 5)
        ADD_FAILURE() << "exact " << v << " len " << len << " limit " << limit << ": "
                      << text(ge.unwrap()) << " vs " << want;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
