// `DwarfReader`: reads the values of DWARF byte streams front to back, in
// native byte order and without alignment.
//
//     const u8 bytes[] = {0x1B, 0xE5, 0x8E, 0x26};
//     DwarfReader r(bytes);
//     u8 encoding = r.read<u8>();        // 0x1B
//     u64 length = r.read_uleb128();     // 624485
//
// The streams are the program's own unwind tables, so reads are not bounded.
#pragma once

#include "quon/core/primitive.hpp"

namespace quon::unwinding::dwarf {

class DwarfReader {
 public:
  explicit DwarfReader(const u8* position) : ptr(position) {}

  template <class T>
  T read() {
    T value;
    __builtin_memcpy(&value, ptr, sizeof value);
    ptr += sizeof value;
    return value;
  }

  // Bits beyond the 64th are dropped.
  u64 read_uleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      byte = read<u8>();
      if (shift < 64) result |= u64{byte & 0x7Fu} << shift;
      shift += 7;
    } while (byte & 0x80);
    return result;
  }

  i64 read_sleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      byte = read<u8>();
      if (shift < 64) result |= u64{byte & 0x7Fu} << shift;
      shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) result |= ~u64{0} << shift;
    return static_cast<i64>(result);
  }

  const u8* ptr;
};

}  // namespace quon::unwinding::dwarf
