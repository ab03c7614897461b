// `Layout`: the size and alignment of a block of memory.
//
//     Layout l = Layout::from_size_align(24, 8).unwrap();
//     Result<Layout, LayoutError> a = Layout::array<u64>(100);
//     Layout header = Layout::of<u32>();
//     Layout whole = header.extend(l).unwrap().layout.pad_to_align();
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"

namespace quon::core::alloc::layout {

// The size and alignment do not make a valid layout.
struct LayoutError {
  constexpr bool operator==(const LayoutError&) const = default;
};

// A layout extended by a field: the whole and the field's offset in it.
struct Extended;

class Layout {
 public:
  // Fails unless `align` is a power of two and `size` rounded up to it fits
  // in a signed machine word.
  static constexpr Result<Layout, LayoutError> from_size_align(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return Err(LayoutError{});
    if (size > ISIZE_MAX - (align - 1)) return Err(LayoutError{});
    return Ok(Layout(size, align));
  }
  // Safety: the arguments must satisfy `from_size_align`.
  static constexpr Layout from_size_align_unchecked(usize size, usize align) {
    return Layout(size, align);
  }
  template <class T>
  static constexpr Layout of() {
    return Layout(sizeof(T), alignof(T));
  }
  // `n` elements of `T`; fails when the size overflows.
  template <class T>
  static constexpr Result<Layout, LayoutError> array(usize n) {
    if (n > ISIZE_MAX / sizeof(T)) return Err(LayoutError{});
    return from_size_align(n * sizeof(T), alignof(T));
  }

  constexpr usize size() const { return size_; }
  constexpr usize align() const { return align_; }
  constexpr bool operator==(const Layout&) const = default;

  // Bytes to add after this layout so that the next address is a multiple
  // of `align` (a power of two).
  constexpr usize padding_needed_for(usize align) const {
    return ((size_ + align - 1) & ~(align - 1)) - size_;
  }
  // This layout followed by `next`, padded so that `next` is aligned; the
  // alignment is the larger of the two. Fails when the size overflows.
  constexpr Result<Extended, LayoutError> extend(Layout next) const;
  // The size rounded up to the alignment.
  constexpr Layout pad_to_align() const {
    return Layout(size_ + padding_needed_for(align_), align_);
  }

 private:
  constexpr Layout(usize size, usize align) : size_(size), align_(align) {}
  usize size_;
  usize align_;
};

struct Extended {
  Layout layout;
  usize offset;
};

constexpr Result<Extended, LayoutError> Layout::extend(Layout next) const {
  usize new_align = align_ > next.align_ ? align_ : next.align_;
  usize offset, new_size;
  if (__builtin_add_overflow(size_, padding_needed_for(next.align_), &offset) ||
      __builtin_add_overflow(offset, next.size_, &new_size))
    return Err(LayoutError{});
  Result<Layout, LayoutError> whole = from_size_align(new_size, new_align);
  if (whole.is_err()) return Err(LayoutError{});
  return Ok(Extended{whole.unwrap_unchecked(), offset});
}

}  // namespace quon::core::alloc::layout

namespace quon::core::alloc {
using layout::Layout;
using layout::LayoutError;

// The allocator's failure marker.
struct AllocError {
  constexpr bool operator==(const AllocError&) const = default;
};
}  // namespace quon::core::alloc

namespace quon::core::fmt {
template <>
struct Display<alloc::LayoutError> {
  static Result fmt(const alloc::LayoutError&, Formatter& f) {
    return f.pad("invalid parameters to Layout::from_size_align");
  }
};
template <>
struct Debug<alloc::LayoutError> {
  static Result fmt(const alloc::LayoutError&, Formatter& f) { return f.write_str("LayoutError"); }
};
template <>
struct Display<alloc::AllocError> {
  static Result fmt(const alloc::AllocError&, Formatter& f) {
    return f.pad("memory allocation failed");
  }
};
template <>
struct Debug<alloc::AllocError> {
  static Result fmt(const alloc::AllocError&, Formatter& f) { return f.write_str("AllocError"); }
};
// Layout { size: 8, align: 8 (1 << 3) }
template <>
struct Debug<alloc::Layout> {
  static Result fmt(const alloc::Layout& l, Formatter& f) {
    auto align = from_fn([&](Formatter& g) {
      return g.write_fmt(format_args("{} (1 << {})"_f, l.align(), __builtin_ctzll(l.align())));
    });
    return f.debug_struct_field2_finish("Layout", "size", l.size(), "align", align);
  }
};
}  // namespace quon::core::fmt
