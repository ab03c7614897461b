// `RawVec<T>`: the buffer under `Vec`: a pointer and a capacity in elements.
//
// Capacity 0 allocates nothing and points at a dangling, aligned address.
// Growth doubles, with a minimum capacity of 8 for bytes and 4 otherwise; the
// capacity test is inline and the growth itself out of line, shared by all
// element types.
#pragma once

#include "quon/alloc/alloc.hpp"
#include "quon/alloc/collections/try_reserve_error.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"

namespace quon::alloc::raw_vec {

using collections::TryReserveError;
using core::alloc::Layout;

// The element-independent part of a buffer: address and capacity.
struct Buffer {
  u8* ptr;
  usize cap;
};

// The block currently owned, for `finish_grow`.
struct CurrentMemory {
  u8* ptr;
  Layout layout;
};

// Allocates or reallocates for `new_layout`; the new address or the error.
QUON_EXPORT Result<u8*, TryReserveError> finish_grow(
    Result<Layout, core::alloc::LayoutError> new_layout, Option<CurrentMemory> current);

// Grows `buf` so that `len + additional` elements fit: amortised (doubling,
// minimum capacities) or exact. `buf` is unchanged on failure.
QUON_EXPORT Result<void, TryReserveError> grow_amortized(Buffer& buf, usize len, usize additional,
                                                         usize elem_size, usize align);
QUON_EXPORT Result<void, TryReserveError> grow_exact(Buffer& buf, usize len, usize additional,
                                                     usize elem_size, usize align);
// Shrinks the block to `cap` elements (0 frees it).
QUON_EXPORT Result<void, TryReserveError> shrink(Buffer& buf, usize cap, usize elem_size,
                                                 usize align);

// Maps a reservation error to its panic or to the allocation-error handler.
[[noreturn]] QUON_EXPORT void handle_reserve_error(TryReserveError error);
// Panics with "capacity overflow".
[[noreturn]] QUON_EXPORT void capacity_overflow();

// Reserve for `additional` more, handling failure; the out-of-line path.
// It takes and returns the buffer by value so that the caller's buffer never
// has its address taken: a loop of pushes keeps it in registers.
QUON_EXPORT Buffer do_reserve_and_handle(Buffer buf, usize len, usize additional, usize elem_size,
                                         usize align);
// Reserve for one more element; the out-of-line path of every push.
QUON_EXPORT Buffer reserve_for_push(Buffer buf, usize len, usize elem_size, usize align);

// Allocates exactly `bytes` with `align` (0 gives `dangling`); panics with
// "capacity overflow" above 2^63 - 1 bytes and reports allocation failure.
QUON_EXPORT u8* allocate_exact(usize bytes, usize align, u8* dangling);

template <usize ALIGN>
struct alignas(ALIGN) DanglingAnchor {
  u8 byte;
};
template <usize ALIGN>
inline constinit DanglingAnchor<ALIGN> DANGLING_ANCHOR{};

template <class T>
class RawVec {
  static constexpr usize SIZE = sizeof(T);
  static constexpr usize ALIGN = alignof(T);

 public:
  constexpr RawVec() : buf_{dangling(), 0} {}
  // Exactly `cap` elements. Panics: the size exceeds 2^63 - 1 bytes.
  static RawVec with_capacity(usize cap) {
    if (cap > ISIZE_MAX / SIZE) capacity_overflow();
    return RawVec(allocate_exact(cap * SIZE, ALIGN, dangling()), cap);
  }
  // Safety: `ptr` must come from this allocator with `cap` elements.
  static RawVec from_raw_parts(T* ptr, usize cap) {
    return RawVec(reinterpret_cast<u8*>(ptr), cap);
  }

  RawVec(RawVec&& other) noexcept : buf_(other.buf_) { other.buf_ = {dangling(), 0}; }
  RawVec& operator=(RawVec&& other) {
    if (this != &other) {
      release();
      buf_ = other.buf_;
      other.buf_ = {dangling(), 0};
    }
    return *this;
  }
  RawVec(const RawVec&) = delete;
  RawVec& operator=(const RawVec&) = delete;
  ~RawVec() { release(); }

  T* ptr() const { return reinterpret_cast<T*>(buf_.ptr); }
  usize capacity() const { return buf_.cap; }

  QUON_INLINE void reserve(usize len, usize additional) {
    if (QUON_UNLIKELY(buf_.cap - len < additional))
      buf_ = do_reserve_and_handle(buf_, len, additional, SIZE, ALIGN);
  }
  QUON_INLINE void reserve_for_push(usize len) {
    if (QUON_UNLIKELY(buf_.cap == len)) buf_ = raw_vec::reserve_for_push(buf_, len, SIZE, ALIGN);
  }
  void reserve_exact(usize len, usize additional) {
    if (buf_.cap - len < additional) {
      Result<void, TryReserveError> r = grow_exact(buf_, len, additional, SIZE, ALIGN);
      if (r.is_err()) handle_reserve_error(::std::move(r).unwrap_err_unchecked());
    }
  }
  Result<void, TryReserveError> try_reserve(usize len, usize additional) {
    if (buf_.cap - len >= additional) return Ok();
    return grow_amortized(buf_, len, additional, SIZE, ALIGN);
  }
  Result<void, TryReserveError> try_reserve_exact(usize len, usize additional) {
    if (buf_.cap - len >= additional) return Ok();
    return grow_exact(buf_, len, additional, SIZE, ALIGN);
  }
  // Capacity down to `cap` (0 frees the block); nothing when `cap` is not
  // below the capacity.
  void shrink_to_fit(usize cap) {
    if (cap < buf_.cap) {
      Result<void, TryReserveError> r = shrink(buf_, cap, SIZE, ALIGN);
      if (r.is_err()) handle_reserve_error(::std::move(r).unwrap_err_unchecked());
    }
  }

  // Gives up the block without freeing it.
  void forget() { buf_ = {dangling(), 0}; }

  // A constant initializer cannot make a pointer from an integer, so it points
  // at an aligned byte of its own; neither is ever read or freed.
  static constexpr u8* dangling() {
    if (::std::is_constant_evaluated()) return &DANGLING_ANCHOR<ALIGN>.byte;
    return reinterpret_cast<u8*>(ALIGN);
  }

 private:
  RawVec(u8* ptr, usize cap) : buf_{ptr, cap} {}
  void release() {
    if (buf_.cap != 0)
      alloc::dealloc(buf_.ptr, Layout::from_size_align_unchecked(buf_.cap * SIZE, ALIGN));
  }

  Buffer buf_;
};

}  // namespace quon::alloc::raw_vec
