#include "quon/core/slice/memchr.hpp"

namespace quon::core::slice::memchr {

namespace {

constexpr u64 LO = 0x0101010101010101;
constexpr u64 HI = 0x8080808080808080;

// An aligned word of the span; the load never leaves it.
QUON_INLINE u64 word_at(const u8* p) {
  u64 w;
  __builtin_memcpy(&w, __builtin_assume_aligned(p, 8), 8);
  return w;
}

// Both words tested with one branch.
QUON_INLINE bool pair_contains(const u8* p, u64 repeated_x) {
  u64 a = word_at(p) ^ repeated_x, b = word_at(p + 8) ^ repeated_x;
  return (((a - LO) & ~a) | ((b - LO) & ~b)) & HI;
}

Option<usize> scan_forward(u8 x, const u8* bytes, usize from, usize to) {
  for (usize i = from; i < to; ++i)
    if (bytes[i] == x) return Some(i);
  return None;
}

Option<usize> scan_backward(u8 x, const u8* bytes, usize from, usize to) {
  for (usize i = to; i > from; --i)
    if (bytes[i - 1] == x) return Some(i - 1);
  return None;
}

// Bytes before the first 8-byte-aligned address, at most `len`.
usize unaligned_head(const u8* p, usize len) {
  usize misalignment = reinterpret_cast<usize>(p) & 7;
  usize head = misalignment == 0 ? 0 : 8 - misalignment;
  return head < len ? head : len;
}

QUON_INLINE Option<usize> find_aligned(u8 x, const u8* bytes, usize len) {
  usize offset = unaligned_head(bytes, len);
  if (Option<usize> found = scan_forward(x, bytes, 0, offset); found.is_some()) return found;

  u64 repeated_x = LO * x;
  while (len - offset >= 16 && !pair_contains(bytes + offset, repeated_x)) offset += 16;
  return scan_forward(x, bytes, offset, len);
}

}  // namespace

Option<usize> memchr(u8 x, Slice<const u8> text) {
  if (text.len() < 16) return scan_forward(x, text.as_ptr(), 0, text.len());
  return find_aligned(x, text.as_ptr(), text.len());
}

Option<usize> memchr_aligned(u8 x, Slice<const u8> text) {
  return find_aligned(x, text.as_ptr(), text.len());
}

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  const u8* bytes = text.as_ptr();
  usize len = text.len();
  usize head = unaligned_head(bytes, len);
  usize body_end = head + (len - head) / 16 * 16;

  if (Option<usize> found = scan_backward(x, bytes, body_end, len); found.is_some()) return found;

  u64 repeated_x = LO * x;
  usize offset = body_end;
  while (offset > head && !pair_contains(bytes + offset - 16, repeated_x)) offset -= 16;
  return scan_backward(x, bytes, 0, offset);
}

}  // namespace quon::core::slice::memchr
