// `IoSlice` and `IoSliceMut`: one element of a scatter/gather list, laid out
// exactly as the platform's `struct iovec`, so a span of them goes to
// `readv`/`writev` unchanged.
//
//     #include "quon/std/io/impls.hpp"
//     Vec<u8> bytes;
//     io::VecWriter out(bytes);
//     Str head = "GET ";
//     const u8 body[] = {'/', '\n'};
//     IoSlice parts[] = {IoSlice(head.as_bytes()), IoSlice(body)};
//     io::Result<usize> n = out.write_vectored(parts);
//     Slice<IoSlice> rest = parts;
//     IoSlice::advance_slices(rest, n.unwrap());   // drop what was written
#pragma once

#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::std::io {

// The most slices one vectored call passes to the operating system; longer
// lists are partial reads or writes.
inline constexpr usize MAX_IOV = 1024;

class IoSlice {
 public:
  IoSlice() : IoSlice(Slice<const u8>()) {}
  explicit IoSlice(Slice<const u8> bytes) : base_(bytes.as_ptr()), len_(bytes.len()) {}

  Slice<const u8> as_slice() const { return Slice<const u8>::from_raw_parts(base_, len_); }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }

  // Drops the first `n` bytes. Panics: n > len() ("advancing IoSlice beyond
  // its length").
  void advance(usize n) {
    if (n > len_) advance_past_end();
    base_ += n;
    len_ -= n;
  }
  // Drops the first `n` bytes of the list: whole slices from the front, then
  // part of the next; leading empty slices go too. Panics: n exceeds the total
  // ("advancing io slices beyond their length").
  QUON_EXPORT static void advance_slices(Slice<IoSlice>& bufs, usize n);

 private:
  [[noreturn]] QUON_EXPORT static void advance_past_end();

  const u8* base_;
  usize len_;
};

class IoSliceMut {
 public:
  IoSliceMut() : IoSliceMut(Slice<u8>()) {}
  explicit IoSliceMut(Slice<u8> bytes) : base_(bytes.as_ptr()), len_(bytes.len()) {}

  Slice<const u8> as_slice() const { return Slice<const u8>::from_raw_parts(base_, len_); }
  Slice<u8> as_mut_slice() const { return Slice<u8>::from_raw_parts(base_, len_); }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }

  // As `IoSlice::advance`.
  void advance(usize n) {
    if (n > len_) advance_past_end();
    base_ += n;
    len_ -= n;
  }
  // As `IoSlice::advance_slices`.
  QUON_EXPORT static void advance_slices(Slice<IoSliceMut>& bufs, usize n);

 private:
  [[noreturn]] QUON_EXPORT static void advance_past_end();

  u8* base_;
  usize len_;
};

// The total length of `bufs`, saturating at the largest `usize`.
template <class S>
  requires ::std::is_same_v<::std::remove_const_t<S>, IoSlice> ||
           ::std::is_same_v<::std::remove_const_t<S>, IoSliceMut>
usize total_len(Slice<S> bufs) {
  usize total = 0;
  for (const auto& b : bufs)
    if (__builtin_add_overflow(total, b.len(), &total)) return static_cast<usize>(-1);
  return total;
}

}  // namespace quon::std::io

namespace quon::core::fmt {
// The bytes, as a list of numbers.
template <>
struct Debug<::quon::std::io::IoSlice> {
  static Result fmt(const ::quon::std::io::IoSlice& s, Formatter& f) {
    return Debug<Slice<const u8>>::fmt(s.as_slice(), f);
  }
};
template <>
struct Debug<::quon::std::io::IoSliceMut> {
  static Result fmt(const ::quon::std::io::IoSliceMut& s, Formatter& f) {
    return Debug<Slice<const u8>>::fmt(s.as_slice(), f);
  }
};
}  // namespace quon::core::fmt
