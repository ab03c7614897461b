// Pre-formatted number parts, the input of `Formatter::pad_formatted_parts`:
// float formatting produces a sign and a short list of parts instead of text.
//
//     fmt::Part parts[] = {fmt::Part::num(12), fmt::Part::copy(Str(".").as_bytes()),
//                          fmt::Part::zero(3)};   // "12.000"
//     fmt::Formatted f{"-", parts};
//
// Debug prints a part as its variant and payload: `Zero(3)`, `Num(12)`,
// `Copy([46])`.
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::num::fmt {

class Part {
 public:
  enum class Kind : u8 { Zero, Num, Copy };

  // `Zero(0)`, for arrays that are filled later.
  constexpr Part() : Part(Kind::Zero, 0, 0, {}) {}

  // `n` zero digits.
  static constexpr Part zero(usize n) { return Part(Kind::Zero, n, 0, {}); }
  // A number below 100000 in decimal.
  static constexpr Part num(u16 v) { return Part(Kind::Num, 0, v, {}); }
  // Bytes copied verbatim (ASCII in practice).
  static constexpr Part copy(Slice<const u8> bytes) { return Part(Kind::Copy, 0, 0, bytes); }

  constexpr Kind kind() const { return kind_; }
  constexpr usize zeros() const { return zeros_; }
  constexpr u16 value() const { return num_; }
  constexpr Slice<const u8> bytes() const { return bytes_; }

  // Length in bytes of the rendered part.
  constexpr usize len() const {
    switch (kind_) {
      case Kind::Zero: return zeros_;
      case Kind::Num:
        return num_ < 10 ? 1 : num_ < 100 ? 2 : num_ < 1000 ? 3 : num_ < 10000 ? 4 : 5;
      case Kind::Copy: return bytes_.len();
    }
    return 0;
  }
  // Renders into `out`; the length, or `None` when `out` is too short.
  QUON_EXPORT Option<usize> write(Slice<u8> out) const;

 private:
  constexpr Part(Kind kind, usize zeros, u16 num, Slice<const u8> bytes)
      : kind_(kind), num_(num), zeros_(zeros), bytes_(bytes) {}

  Kind kind_;
  u16 num_;
  usize zeros_;
  Slice<const u8> bytes_;
};

struct Formatted {
  Str sign;  // "", "-" or "+"
  Slice<const Part> parts;

  // Length in bytes of sign and parts; saturates, as a huge precision asks
  // for more zeros than memory holds.
  constexpr usize len() const {
    usize n = sign.len();
    constexpr usize MAX = static_cast<usize>(-1);
    for (const Part& p : parts) n = p.len() > MAX - n ? MAX : n + p.len();
    return n;
  }
  // Renders into `out`; the length, or `None` when `out` is too short.
  QUON_EXPORT Option<usize> write(Slice<u8> out) const;
};

}  // namespace quon::core::num::fmt

namespace quon::core::fmt {

template <>
struct Debug<core::num::fmt::Part> {
  static Result fmt(const core::num::fmt::Part& p, Formatter& f) {
    switch (p.kind()) {
      case core::num::fmt::Part::Kind::Zero: return f.debug_tuple_field1_finish("Zero", p.zeros());
      case core::num::fmt::Part::Kind::Num: return f.debug_tuple_field1_finish("Num", p.value());
      case core::num::fmt::Part::Kind::Copy: break;
    }
    return f.debug_tuple_field1_finish("Copy", p.bytes());
  }
};

template <>
struct Debug<core::num::fmt::Formatted> {
  static Result fmt(const core::num::fmt::Formatted& v, Formatter& f) {
    return f.debug_struct_field2_finish("Formatted", "sign", v.sign, "parts", v.parts);
  }
};

}  // namespace quon::core::fmt
