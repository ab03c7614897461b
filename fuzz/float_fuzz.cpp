// Float parsing against the C library: on text of the accepted grammar (a
// sign, then a decimal literal with optional point and exponent, or "inf",
// "infinity" or "nan" in any case) `parse` gives exactly the `strtod` and
// `strtof` result, which glibc rounds correctly; all other text fails.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "fuzz.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using fuzz::check;
namespace num = quon::core::num;
using num::dec2flt::FloatErrorKind;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` is in the grammar above.
bool accepted(const std::string& s) {
  size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  for (const char* word : {"inf", "infinity", "nan"}) {
    size_t n = strlen(word);
    if (s.size() - i == n && strncasecmp(s.c_str() + i, word, n) == 0) return true;
  }
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

template <class F>
bool same(F a, F b) {
  // The sign counts, also of zero and NaN; NaN payloads do not.
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b) && signbit(a) == signbit(b);
  return memcmp(&a, &b, sizeof a) == 0;
}

template <class F>
void check_type(Str text, const std::string& bytes, bool in_grammar) {
  Result<F, num::ParseFloatError> parsed = num::parse<F>(text);
  if (!in_grammar) {
    FloatErrorKind kind = bytes.empty() ? FloatErrorKind::Empty : FloatErrorKind::Invalid;
    check(parsed.is_err() && parsed.unwrap_err().kind() == kind, "error kind");
    return;
  }
  char* end = nullptr;
  F expected;
  if constexpr (sizeof(F) == sizeof(double))
    expected = strtod(bytes.c_str(), &end);
  else
    expected = strtof(bytes.c_str(), &end);
  check(end == bytes.c_str() + bytes.size(), "the C library read all of it");
  check(parsed.is_ok() && same(parsed.unwrap(), expected), "value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Option<fuzz::Text> text = fuzz::text_input(data, size);
  if (text.is_none()) return 0;  // text is all `parse` takes
  const fuzz::Text& t = text.unwrap_unchecked();
  bool in_grammar = accepted(t.copy);
  check_type<double>(t.view, t.copy, in_grammar);
  check_type<float>(t.view, t.copy, in_grammar);
  return 0;
}
