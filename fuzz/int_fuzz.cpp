// Integer parsing against the C library: on text of the accepted grammar
// (an optional sign, then decimal digits) `parse` gives `strtoll`'s or
// `strtoull`'s value or its overflow; on any other text it fails, with the
// overflow of the digits before the first bad byte when those overflow.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <limits>
#include <string>

#include "fuzz.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using fuzz::check;
namespace num = quon::core::num;
using num::IntErrorKind;

namespace {

// What the C library makes of `digits` (a sign and decimal digits) as a T:
// the value, or the overflow kind.
template <class T>
Result<T, IntErrorKind> oracle(const std::string& digits) {
  errno = 0;
  if constexpr (std::numeric_limits<T>::is_signed) {
    long long v = strtoll(digits.c_str(), nullptr, 10);
    bool low = (errno == ERANGE && v < 0) || v < std::numeric_limits<T>::min();
    bool high = (errno == ERANGE && v > 0) || v > std::numeric_limits<T>::max();
    if (low) return Err(IntErrorKind::NegOverflow);
    if (high) return Err(IntErrorKind::PosOverflow);
    return Ok(static_cast<T>(v));
  } else {
    unsigned long long v = strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || v > std::numeric_limits<T>::max()) return Err(IntErrorKind::PosOverflow);
    return Ok(static_cast<T>(v));
  }
}

template <class T>
void check_type(Str text, const std::string& bytes) {
  constexpr bool is_signed = std::numeric_limits<T>::is_signed;
  Result<T, num::ParseIntError> parsed = num::parse<T>(text);
  size_t sign = !bytes.empty() && (bytes[0] == '+' || (is_signed && bytes[0] == '-')) ? 1 : 0;
  size_t end = sign;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;

  if (bytes.empty()) {
    check(parsed.is_err() && parsed.unwrap_err().kind() == IntErrorKind::Empty, "Empty");
    return;
  }
  // Digits up to the first byte outside the grammar, as the C library reads them.
  Result<T, IntErrorKind> expected =
      end > sign ? oracle<T>(bytes.substr(0, end)) : Err(IntErrorKind::InvalidDigit);
  bool whole = end == bytes.size();
  if (!whole && expected.is_ok()) expected = Err(IntErrorKind::InvalidDigit);
  if (expected.is_ok()) {
    check(parsed.is_ok() && parsed.unwrap() == expected.unwrap(), "value");
  } else {
    check(parsed.is_err() && parsed.unwrap_err().kind() == expected.unwrap_err(), "error kind");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Option<fuzz::Text> text = fuzz::text_input(data, size);
  if (text.is_none()) return 0;  // text is all `parse` takes
  Str view = text.unwrap_unchecked().view;
  const std::string& copy = text.unwrap_unchecked().copy;
  check_type<i8>(view, copy);
  check_type<u8>(view, copy);
  check_type<i16>(view, copy);
  check_type<u16>(view, copy);
  check_type<i32>(view, copy);
  check_type<u32>(view, copy);
  check_type<i64>(view, copy);
  check_type<u64>(view, copy);
  return 0;
}
