// `Arguments`: a compiled format string with its arguments, ready to run.
//
// Records are built by `format_args("..."_f, args...)` (see compile/), which
// parses and checks the format string while the program compiles; the
// pieces and placeholder records are constants in the binary.
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::fmt {

// The distinguished function that marks count arguments; never called.
QUON_EXPORT Result USIZE_MARKER(const void* value, Formatter& f);

// One type-erased argument: the value's address and its formatting function.
struct ArgumentV1 {
  const void* value;
  FormatFn format_fn;

  // A width or precision argument.
  static constexpr ArgumentV1 from_usize(const usize& count) { return {&count, &USIZE_MARKER}; }
};

// How a width or precision is given.
struct CountSpec {
  enum class Tag : u8 { Literal = 0, FromArg = 1, Unset = 2 };
  Tag tag;
  usize value;  // the number for `Literal`, an index into `args` for `FromArg`
};

// Flag bits of a placeholder.
namespace flag {
inline constexpr u32 SIGN_PLUS = 1u << 0;
inline constexpr u32 SIGN_MINUS = 1u << 1;
inline constexpr u32 ALTERNATE = 1u << 2;
inline constexpr u32 SIGN_AWARE_ZERO_PAD = 1u << 3;
inline constexpr u32 DEBUG_LOWER_HEX = 1u << 4;
inline constexpr u32 DEBUG_UPPER_HEX = 1u << 5;
}  // namespace flag

// Alignment byte values of `ArgSpec::align`.
namespace align {
inline constexpr u8 LEFT = 0;
inline constexpr u8 RIGHT = 1;
inline constexpr u8 CENTER = 2;
inline constexpr u8 UNKNOWN = 3;
}  // namespace align

// One compiled placeholder.
struct ArgSpec {
  usize position;  // index into `args` of the value to format
  Char fill;
  u8 align;
  u32 flags;
  CountSpec width;
  CountSpec precision;
};

class Arguments {
 public:
  // Pieces and arguments taken in order, every placeholder with default options.
  static constexpr Arguments new_v1(Slice<const Str> pieces, Slice<const ArgumentV1> args) {
    return Arguments(pieces, nullptr, 0, args);
  }
  // With one `ArgSpec` per placeholder.
  static constexpr Arguments new_v1_formatted(Slice<const Str> pieces, Slice<const ArgumentV1> args,
                                              Slice<const ArgSpec> specs) {
    return Arguments(pieces, specs.as_ptr(), specs.len(), args);
  }
  // Literal text only: zero or one piece, no arguments.
  static constexpr Arguments new_const(Slice<const Str> pieces) {
    return Arguments(pieces, nullptr, 0, Slice<const ArgumentV1>());
  }

  constexpr Slice<const Str> pieces() const { return pieces_; }
  constexpr Slice<const ArgumentV1> args() const { return args_; }
  // The placeholder records; absent on the fast path.
  constexpr Option<Slice<const ArgSpec>> specs() const {
    if (specs_ == nullptr) return None;
    return Some(Slice<const ArgSpec>::from_raw_parts(specs_, specs_len_));
  }

  // The text when there are no arguments and at most one piece ("" for none).
  constexpr Option<Str> as_str() const {
    if (!args_.is_empty()) return None;
    if (pieces_.len() == 0) return Some(Str());
    if (pieces_.len() == 1) return Some(pieces_.as_ptr()[0]);
    return None;
  }

  // A guess at the output length, to pre-size a string: the literal length
  // without arguments; none when the text starts with an argument and holds
  // under 16 bytes of literal text; otherwise twice the literal length (0
  // when that overflows).
  constexpr usize estimated_capacity() const {
    usize pieces_len = 0;
    for (const Str& piece : pieces_) pieces_len += piece.len();
    if (args_.is_empty()) return pieces_len;
    if (!pieces_.is_empty() && pieces_.as_ptr()[0].is_empty() && pieces_len < 16) return 0;
    usize doubled;
    return __builtin_mul_overflow(pieces_len, usize{2}, &doubled) ? 0 : doubled;
  }

 private:
  constexpr Arguments(Slice<const Str> pieces, const ArgSpec* specs, usize specs_len,
                      Slice<const ArgumentV1> args)
      : pieces_(pieces), specs_(specs), specs_len_(specs_len), args_(args) {}

  Slice<const Str> pieces_;
  const ArgSpec* specs_;
  usize specs_len_;
  Slice<const ArgumentV1> args_;
};

}  // namespace quon::core::fmt
