// Bounds-checked reading of untrusted object files and debug information.
//
//     Option<u32> first_length(Bytes section) {
//       Reader r(section);
//       u32 length = r.u32_();
//       if (!r.ok()) return None;
//       return Some(length);
//     }
//
// A read past the end yields 0 (or an empty view) and makes the reader fail
// for good, so a parser may read a whole record and check once at the end.
#pragma once

#include <cstring>

#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::backtrace_impl::symbolize {

// A view of bytes inside a mapped file or a decompressed section.
struct Bytes {
  const u8* ptr = nullptr;
  usize len = 0;

  // The `n` bytes at `offset`, if they lie inside.
  Option<Bytes> sub(u64 offset, u64 n) const {
    if (offset > len || n > len - offset) return None;
    return Some(Bytes{ptr + offset, static_cast<usize>(n)});
  }
  // The bytes from `offset` to the end (empty when past it).
  Bytes from(u64 offset) const {
    if (offset >= len) return {};
    return Bytes{ptr + offset, len - static_cast<usize>(offset)};
  }
  bool starts_with(const char* text) const {
    usize n = ::strlen(text);
    return n <= len && ::memcmp(ptr, text, n) == 0;
  }
  bool equals(const char* text) const { return ::strlen(text) == len && starts_with(text); }
  bool is_empty() const { return len == 0; }
};

class Reader {
 public:
  explicit Reader(Bytes bytes) : pos_(bytes.ptr), end_(bytes.ptr + bytes.len) {}

  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == end_; }
  usize remaining() const { return static_cast<usize>(end_ - pos_); }
  const u8* pos() const { return pos_; }

  u8 u8_() { return static_cast<u8>(fixed(1)); }
  u16 u16_() { return static_cast<u16>(fixed(2)); }
  u32 u32_() { return static_cast<u32>(fixed(4)); }
  u64 u64_() { return fixed(8); }
  // A little-endian unsigned value of 1 to 8 bytes.
  u64 fixed(usize n) {
    if (!take(n)) return 0;
    u64 value = 0;
    for (usize i = 0; i < n; ++i) value |= static_cast<u64>(pos_[i - n]) << (8 * i);
    return value;
  }
  // A section offset: 8 bytes in 64-bit DWARF, 4 otherwise.
  u64 offset(bool dwarf64) { return fixed(dwarf64 ? 8 : 4); }

  u64 uleb() {
    u64 value = 0;
    for (unsigned shift = 0;; shift += 7) {
      u8 byte = u8_();
      if (!ok_) return 0;
      if (shift < 64) value |= static_cast<u64>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }
  i64 sleb() {
    u64 value = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      byte = u8_();
      if (!ok_) return 0;
      if (shift < 64) value |= static_cast<u64>(byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) value |= ~u64{0} << shift;
    return static_cast<i64>(value);
  }
  // A NUL-terminated string, without its terminator.
  Bytes cstr() {
    const void* nul = ok_ ? ::memchr(pos_, 0, remaining()) : nullptr;
    if (nul == nullptr) return fail(), Bytes{};
    Bytes text{pos_, static_cast<usize>(static_cast<const u8*>(nul) - pos_)};
    pos_ += text.len + 1;
    return text;
  }
  Bytes bytes(u64 n) {
    if (n > remaining() || !take(static_cast<usize>(n))) return {};
    return Bytes{pos_ - n, static_cast<usize>(n)};
  }
  void skip(u64 n) { (void)bytes(n); }

 private:
  bool take(usize n) {
    if (!ok_ || n > remaining()) return fail(), false;
    pos_ += n;
    return true;
  }
  void fail() {
    ok_ = false;
    pos_ = end_;
  }

  const u8* pos_;
  const u8* end_;
  bool ok_ = true;
};

// Reads a fixed-size value at `offset` of `data`, or `None` when it does not fit.
inline Option<u64> read_at(Bytes data, u64 offset, usize size) {
  Option<Bytes> field = data.sub(offset, size);
  if (field.is_none()) return None;
  Reader r(field.unwrap_unchecked());
  return Some(r.fixed(size));
}

}  // namespace quon::std::backtrace_impl::symbolize
