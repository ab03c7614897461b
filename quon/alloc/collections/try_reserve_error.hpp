// `TryReserveError`: why a fallible reservation failed.
#pragma once

#include "quon/core/alloc/layout.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::collections {

// Pairs a reason with a layout. The constructor is private, so new values come from the two
// factories, which keep tag and layout consistent.
class TryReserveErrorKind {
 public:
  enum class Tag : u8 { CapacityOverflow, AllocError };

  // The capacity does not fit: arithmetic overflow, or more than 2^63 - 1 bytes.
  static constexpr TryReserveErrorKind capacity_overflow() {
    // No layout exists to report here, so the one of `u8` fills the field. Since it is the same
    // filler each time, two overflow errors compare equal under the defaulted `==`.
    return TryReserveErrorKind(Tag::CapacityOverflow, core::alloc::Layout::of<u8>());
  }
  // The allocator returned null for `layout`.
  static constexpr TryReserveErrorKind alloc_error(core::alloc::Layout layout) {
    return TryReserveErrorKind(Tag::AllocError, layout);
  }

  constexpr Tag tag() const { return tag_; }
  // The failed layout; meaningful for `AllocError` only.
  constexpr core::alloc::Layout layout() const { return layout_; }
  constexpr bool operator==(const TryReserveErrorKind&) const = default;

 private:
  constexpr TryReserveErrorKind(Tag tag, core::alloc::Layout layout) : tag_(tag), layout_(layout) {}
  Tag tag_;
  core::alloc::Layout layout_;
};

// The error that reservations return, wrapping the kind. The constructor is not explicit, so a
// kind converts to it implicitly.
class TryReserveError {
 public:
  constexpr TryReserveError(TryReserveErrorKind kind) : kind_(kind) {}
  constexpr TryReserveErrorKind kind() const { return kind_; }
  constexpr bool operator==(const TryReserveError&) const = default;

 private:
  TryReserveErrorKind kind_;
};

}  // namespace quon::alloc::collections

namespace quon::core::fmt {
// "CapacityOverflow", or "AllocError { layout: ..., non_exhaustive: () }".
template <>
struct Debug<::quon::alloc::collections::TryReserveErrorKind> {
  static Result fmt(const ::quon::alloc::collections::TryReserveErrorKind& k, Formatter& f) {
    using Kind = ::quon::alloc::collections::TryReserveErrorKind;
    // The layout is left out because it is only a filler for this tag.
    if (k.tag() == Kind::Tag::CapacityOverflow) return f.write_str("CapacityOverflow");
    // The unit value is what prints as `()` after `non_exhaustive`.
    return f.debug_struct_field2_finish("AllocError", "layout", k.layout(), "non_exhaustive",
                                        result::detail::Unit{});
  }
};
template <>
struct Debug<::quon::alloc::collections::TryReserveError> {
  static Result fmt(const ::quon::alloc::collections::TryReserveError& e, Formatter& f) {
    return f.debug_struct_field1_finish("TryReserveError", "kind", e.kind());
  }
};
template <>
struct Display<::quon::alloc::collections::TryReserveError> {
  static Result fmt(const ::quon::alloc::collections::TryReserveError& e, Formatter& f) {
    using Kind = ::quon::alloc::collections::TryReserveErrorKind;
    // Both messages share this prefix. A failed write returns at once, so the reason is never
    // written after a lost prefix.
    QUON_TRY(f.write_str("memory allocation failed"));
    // The text names the reason only; the size and alignment of a failed layout appear just in the
    // `Debug` form.
    return f.write_str(e.kind().tag() == Kind::Tag::CapacityOverflow
                           ? Str(" because the computed capacity exceeded the collection's maximum")
                           : Str(" because the memory allocator returned an error"));
  }
};
}  // namespace quon::core::fmt
