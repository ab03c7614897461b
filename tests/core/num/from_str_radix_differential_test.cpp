// Integer parsing against strtoll/strtoull with range checks, in several
// radixes and every width they cover.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/num/random.hpp"
#include "quon/core/num/from_str_radix.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace num = quon::core::num;
using num::IntErrorKind;

namespace {

using num_test::Rng;

// A character's position is its digit value, so the first radix entries are the valid digits of
// that radix.
const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool is_digit_of(char c, u32 radix) {
  for (u32 i = 0; i < radix; ++i)
    if (c == DIGITS[i] || c == std::toupper(static_cast<unsigned char>(DIGITS[i]))) return true;
  return false;
}

// What the C library makes of `text`: the value, or the kind of error. The
// digits before the first bad byte decide an overflow; a bad byte after
// them is an invalid digit. strtoll itself would skip spaces and accept
// "0x", so it only ever sees the sign and the digit prefix.
template <class T>
Result<T, IntErrorKind> expected(const std::string& text, u32 radix) {
  if (text.empty()) return Err(IntErrorKind::Empty);
  usize body = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    // A sign alone is a bad digit, not an empty number.
    if (text.size() == 1) return Err(IntErrorKind::InvalidDigit);
    negative = text[0] == '-';
    // For an unsigned type the minus stays in the body. It is no digit, so the prefix is empty and
    // the result is InvalidDigit, even for "-0".
    if (!(negative && !num::IS_SIGNED<T>)) body = 1;
  }
  usize end = body;
  while (end < text.size() && is_digit_of(text[end], radix)) ++end;
  std::string prefix = (negative ? "-" : "") + text.substr(body, end - body);
  if (end > body) {
    // The C functions set errno on a range error but never clear it, so an old ERANGE would look
    // like a new one.
    errno = 0;
    bool out_of_range;
    T value;
    if constexpr (num::IS_SIGNED<T>) {
      long long v = std::strtoll(prefix.c_str(), nullptr, static_cast<int>(radix));
      // strtoll only notices values outside 64 bits, so narrower types need their own comparison:
      // 300 parses without error but is above the i8 maximum of 127.
      out_of_range = errno == ERANGE || v < num::MIN<T> || v > num::MAX<T>;
      value = static_cast<T>(v);
    } else {
      unsigned long long v = std::strtoull(prefix.c_str(), nullptr, static_cast<int>(radix));
      out_of_range = errno == ERANGE || v > num::MAX<T>;
      value = static_cast<T>(v);
    }
    // This comes before the check for leftover bytes, which sets the order of errors: for u8,
    // "999z" is PosOverflow while "99z" falls through to InvalidDigit.
    if (out_of_range) return Err(negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow);
    if (end == text.size()) return Ok(value);
  }
  return Err(IntErrorKind::InvalidDigit);
}

std::string random_text(Rng& rng, u32 radix) {
  std::string s;
  switch (rng.below(8)) {
    case 0: s += '-'; break;
    case 1: s += '+'; break;
    default: break;
  }
  // Leading zeros make the text long without changing its value, so a parser that judged overflow
  // by length alone would be caught.
  if (rng.below(4) == 0) s.append(rng.below(30), '0');
  // Binary text needs 65 digits to pass the u64 limit, hence the longer range. In radix 10, 20
  // digits can already do it.
  usize len = rng.below(radix == 2 ? 70 : 25);
  for (usize i = 0; i < len; ++i) {
    char c = DIGITS[rng.below(radix)];
    s += rng.below(2) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
  }
  if (rng.below(6) == 0) {
    const char stray[] = " \t/:@[`{+-.xzZ\x80\xff";
    // The position may also be the very end. The - 1 keeps the array's terminator from being
    // picked. Some of these bytes, such as 'x' in radix 36, are valid digits there.
    s.insert(rng.below(s.size() + 1), 1, stray[rng.below(sizeof stray - 1)]);
  }
  return s;
}

template <class T>
void run_differential(u64 seed, usize count) {
  Rng rng{seed};
  usize failures = 0;
  for (usize i = 0; i < count; ++i) {
    // A quarter of the rounds draw a radix from 2 to 36. The rest take turns with 2, 10 and 16.
    u32 radix = i % 4 == 0 ? 2 + static_cast<u32>(rng.below(35)) : (u32[]){2, 10, 16}[i % 4 - 1];
    std::string s = random_text(rng, radix);
    auto ours = num::from_str_radix<T>(Str::from_utf8_unchecked(s.data(), s.size()), radix)
                    .map_err([](num::ParseIntError e) { return e.kind(); });
    Result<T, IntErrorKind> want = expected<T>(s, radix);
    // Every mismatch is counted, but only the first ten are printed.
    if (!(ours == want) && ++failures <= 10)
      ADD_FAILURE() << "\"" << s << "\" in radix " << radix << ": ours "
                    << (ours.is_ok()
                            ? std::to_string(ours.unwrap_unchecked())
                            : "error " +
                                  std::to_string(static_cast<int>(ours.unwrap_err_unchecked())))
                    << ", C library "
                    << (want.is_ok()
                            ? std::to_string(want.unwrap_unchecked())
                            : "error " +
                                  std::to_string(static_cast<int>(want.unwrap_err_unchecked())));
  }
  EXPECT_EQ(failures, 0u);
}

TEST(FromStrRadixDifferential, Unsigned) {
  // Each width starts from its own seed, and the 64-bit types get twice as many rounds.
  run_differential<u8>(1, 50000);
  run_differential<u16>(2, 50000);
  run_differential<u32>(3, 50000);
  run_differential<u64>(4, 100000);
}

TEST(FromStrRadixDifferential, Signed) {
  run_differential<i8>(5, 50000);
  run_differential<i16>(6, 50000);
  run_differential<i32>(7, 50000);
  run_differential<i64>(8, 100000);
}

}  // namespace
