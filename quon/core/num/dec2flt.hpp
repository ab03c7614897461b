// Floats from decimal text, correctly rounded.
//
//     Result<double, ParseFloatError> a = num::dec2flt::dec2flt<double>("2.5e-3");
//     Result<float, ParseFloatError> b = num::dec2flt::dec2flt<float>("-inf");
//     auto big = num::dec2flt::dec2flt<double>("1e400");   // Ok(infinity)
//     auto hex = num::dec2flt::dec2flt<double>("0x10");    // Err: invalid float literal
//
// The text is an optional "+" or "-", then a decimal literal (digits with an
// optional "." and an optional exponent "e"/"E" with optional sign, e.g.
// "1.", ".5", "1E+5") or "inf", "infinity" or "nan" in any case. Nothing else
// is accepted: no spaces, no hexadecimal, no digit separators. The result is
// the float nearest to the value, ties to even; too large becomes infinity,
// too small zero.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/num/dec2flt/common.hpp"
#include "quon/core/num/dec2flt/raw_float.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::num::dec2flt {

enum class FloatErrorKind : u8 { Empty, Invalid };

class ParseFloatError {
 public:
  constexpr explicit ParseFloatError(FloatErrorKind kind) : kind_(kind) {}

  constexpr FloatErrorKind kind() const { return kind_; }
  // The message that Display writes.
  constexpr Str description() const {
    return kind_ == FloatErrorKind::Empty ? Str("cannot parse float from empty string")
                                          : Str("invalid float literal");
  }
  constexpr bool operator==(const ParseFloatError&) const = default;

 private:
  FloatErrorKind kind_;
};

constexpr ParseFloatError pfe_empty() { return ParseFloatError(FloatErrorKind::Empty); }
constexpr ParseFloatError pfe_invalid() { return ParseFloatError(FloatErrorKind::Invalid); }

// The float `text` spells (see above). Fails with `Empty` for "" and
// `Invalid` for anything else that is not a float, a lone sign included.
template <ParsableFloat F>
QUON_EXPORT Result<F, ParseFloatError> dec2flt(Str text);

// The float with the mantissa and biased exponent of `fp`.
template <ParsableFloat F>
F biased_fp_to_float(BiasedFp fp) {
  u64 bits = fp.f | static_cast<u64>(fp.e) << RawFloat<F>::MANTISSA_EXPLICIT_BITS;
  return RawFloat<F>::from_u64_bits(bits);
}

}  // namespace quon::core::num::dec2flt

namespace quon::core::num {
using dec2flt::FloatErrorKind;
using dec2flt::ParseFloatError;
}  // namespace quon::core::num

namespace quon::core::fmt {

template <>
struct Debug<core::num::FloatErrorKind> {
  static Result fmt(core::num::FloatErrorKind kind, Formatter& f) {
    return f.write_str(kind == core::num::FloatErrorKind::Empty ? Str("Empty") : Str("Invalid"));
  }
};

template <>
struct Display<core::num::ParseFloatError> {
  static Result fmt(const core::num::ParseFloatError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Debug<core::num::ParseFloatError> {
  static Result fmt(const core::num::ParseFloatError& e, Formatter& f) {
    return f.debug_struct_field1_finish("ParseFloatError", "kind", e.kind());
  }
};

}  // namespace quon::core::fmt
