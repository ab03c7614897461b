#include "quon/std/sys/unix/os_str.hpp"

#include "quon/core/str/lossy.hpp"

namespace quon::std::sys::unix::os_str {

namespace {

constexpr u64 HIGH_BITS = 0x8080808080808080;
constexpr u64 LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7F;

// Per byte of `w`: 0x80 where the byte lies in [lo, hi] (ASCII only), else 0.
// Adding to the low seven bits of each byte cannot carry into the next byte.
constexpr u64 bytes_in_range(u64 w, u8 lo, u8 hi) {
  constexpr u64 ONES = 0x0101010101010101;
  u64 ascii = w & LOW_SEVEN_BITS;
  u64 at_least_lo = ascii + ONES * (0x80 - lo);
  u64 above_hi = ascii + ONES * (0x7F - hi);
  return at_least_lo & ~above_hi & ~w & HIGH_BITS;
}

// A copy of `bytes` with the ASCII letters lo..hi flipped in case, eight
// bytes at a time.
Buf flip_case_copy(Bytes bytes, u8 lo, u8 hi) {
  const usize len = bytes.len();
  Vec<u8> out = Vec<u8>::with_capacity(len);
  const u8* src = bytes.as_ptr();
  u8* dst = out.end_ptr();
  usize i = 0;
  for (; i + 8 <= len; i += 8) {
    u64 w;
    __builtin_memcpy(&w, src + i, 8);
    w ^= bytes_in_range(w, lo, hi) >> 2;  // 0x80 >> 2 is the case bit 0x20
    __builtin_memcpy(dst + i, &w, 8);
  }
  for (; i < len; ++i) dst[i] = src[i] >= lo && src[i] <= hi ? src[i] ^ 0x20 : src[i];
  out.set_len(len);
  return Buf::from_vec(::std::move(out));
}

}  // namespace

Buf Slice::to_ascii_lowercase() const { return flip_case_copy(inner_, 'A', 'Z'); }
Buf Slice::to_ascii_uppercase() const { return flip_case_copy(inner_, 'a', 'z'); }

void Slice::clone_into(Buf& target) const {
  Vec<u8>& v = target.as_mut_vec();
  v.truncate(inner_.len());
  usize common = v.len();
  if (common != 0) __builtin_memmove(v.as_ptr(), inner_.as_ptr(), common);
  v.extend_from_slice(inner_.slice_from(common));
}

core::fmt::Result Slice::display(core::fmt::Formatter& f) const {
  return core::str::lossy::display_fmt(inner_, f);
}

}  // namespace quon::std::sys::unix::os_str
