/*
 * Allocates, grows and shrinks untyped buffers, taking element size and alignment as plain
 * numbers. The growth functions choose a capacity, `grow_to` checks its size in bytes, and
 * `finish_grow` calls the allocator. A buffer is overwritten only after success, and errors stay
 * values until a handling function ends in a panic or the allocation-error handler.
 */
#include "quon/alloc/raw_vec.hpp"

#include "quon/core/panicking.hpp"

namespace quon::alloc::raw_vec {

using collections::TryReserveErrorKind;

Result<u8*, TryReserveError> finish_grow(Result<Layout, core::alloc::LayoutError> new_layout,
                                         Option<CurrentMemory> current) {
  if (new_layout.is_err()) return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
  Layout layout = new_layout.unwrap_unchecked();
  u8* ptr;
  // A block of size 0 owns no memory, so it takes the paths for a fresh allocation.
  if (current.is_some() && current.unwrap_unchecked().layout.size() != 0) {
    const CurrentMemory& cur = current.unwrap_unchecked();
    ptr = alloc::realloc(cur.ptr, cur.layout, layout.size());
  } else if (layout.size() == 0) {
    // The alignment itself serves as a non-null, aligned address that must not be read or freed.
    return Ok(reinterpret_cast<u8*>(layout.align()));
  } else {
    ptr = alloc::alloc(layout);
  }
  if (ptr == nullptr) return Err(TryReserveError(TryReserveErrorKind::alloc_error(layout)));
  return Ok(ptr);
}

namespace {
Option<CurrentMemory> current_memory(const Buffer& buf, usize elem_size, usize align) {
  // With capacity 0 the pointer is dangling and must not reach `realloc`.
  if (buf.cap == 0) return None;
  return Some(
      CurrentMemory{buf.ptr, Layout::from_size_align_unchecked(buf.cap * elem_size, align)});
}

Result<void, TryReserveError> grow_to(Buffer& buf, usize cap, usize elem_size, usize align) {
  // Dividing the limit avoids overflow in the product below. For 8-byte elements the largest
  // capacity is 2^60 - 1.
  if (cap > ISIZE_MAX / elem_size)
    return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
  u8* ptr = QUON_TRY(finish_grow(Layout::from_size_align(cap * elem_size, align),
                                 current_memory(buf, elem_size, align)));
  buf = {ptr, cap};
  return Ok();
}
}  // namespace

Result<void, TryReserveError> grow_amortized(Buffer& buf, usize len, usize additional,
                                             usize elem_size, usize align) {
  usize required;
  if (__builtin_add_overflow(len, additional, &required))
    return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
  // Capacity 4 with 4 elements and 1 more needs 5 and gets 8; with 10 more it gets 14. Doubling
  // cannot wrap, as `grow_to` keeps capacities within `ISIZE_MAX`.
  usize cap = buf.cap * 2 > required ? buf.cap * 2 : required;
  // Without a minimum, pushing single bytes from capacity 0 would reallocate at 1, 2 and 4.
  usize min_cap = elem_size == 1 ? 8 : 4;
  if (cap < min_cap) cap = min_cap;
  return grow_to(buf, cap, elem_size, align);
}

Result<void, TryReserveError> grow_exact(Buffer& buf, usize len, usize additional, usize elem_size,
                                         usize align) {
  usize cap;
  if (__builtin_add_overflow(len, additional, &cap))
    return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
  return grow_to(buf, cap, elem_size, align);
}

// `cap` must not exceed the current capacity, which also keeps the size computed below from
// overflowing.
Result<void, TryReserveError> shrink(Buffer& buf, usize cap, usize elem_size, usize align) {
  if (buf.cap == 0) return Ok();
  Layout old = Layout::from_size_align_unchecked(buf.cap * elem_size, align);
  if (cap == 0) {
    alloc::dealloc(buf.ptr, old);
    // Back to the unallocated state, so that a later release or growth does not touch the freed
    // block.
    buf = {reinterpret_cast<u8*>(align), 0};
    return Ok();
  }
  usize bytes = cap * elem_size;
  u8* ptr = alloc::realloc(buf.ptr, old, bytes);
  if (ptr == nullptr)
    return Err(TryReserveError(
        TryReserveErrorKind::alloc_error(Layout::from_size_align_unchecked(bytes, align))));
  buf = {ptr, cap};
  return Ok();
}

void handle_reserve_error(TryReserveError error) {
  // This call does not return, so the layout below is read only for an allocation error.
  if (error.kind().tag() == TryReserveErrorKind::Tag::CapacityOverflow) capacity_overflow();
  alloc::handle_alloc_error(error.kind().layout());
}

void capacity_overflow() { core::panicking::panic("capacity overflow", Location{}); }

Buffer do_reserve_and_handle(Buffer buf, usize len, usize additional, usize elem_size,
                             usize align) {
  // `buf` is a local copy; the caller sees the growth only by storing the returned value.
  Result<void, TryReserveError> r = grow_amortized(buf, len, additional, elem_size, align);
  if (r.is_err()) handle_reserve_error(::std::move(r).unwrap_err_unchecked());
  return buf;
}

Buffer reserve_for_push(Buffer buf, usize len, usize elem_size, usize align) {
  return do_reserve_and_handle(buf, len, 1, elem_size, align);
}

u8* allocate_exact(usize bytes, usize align, u8* dangling) {
  // This must come before the layout is built, since the unchecked constructor relies on a valid
  // size.
  if (bytes > ISIZE_MAX) capacity_overflow();
  if (bytes == 0) return dangling;
  Layout layout = Layout::from_size_align_unchecked(bytes, align);
  u8* ptr = alloc::alloc(layout);
  if (ptr == nullptr) alloc::handle_alloc_error(layout);
  return ptr;
}

}  // namespace quon::alloc::raw_vec
