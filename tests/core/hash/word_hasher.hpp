// Hasher builders for tests and benchmarks of the hash maps: the one
// integer a key writes goes through `Mix`; everything else is ignored.
//
//     HashMap<u64, u64, WordHasher<Zero>> colliding;   // every key hashes to 0
#pragma once

#include "quon/prelude.hpp"

namespace word_hasher {

using quon::Slice;
using quon::u128;
using quon::u16;
using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;

template <class Mix>
struct WordHasher {
  struct Hasher {
    u64 h = 0;
    void write(Slice<const u8>) {}
    void write_u8(u8) {}
    void write_u16(u16) {}
    void write_u32(u32) {}
    void write_u64(u64 x) { h = Mix{}(x); }
    void write_u128(u128) {}
    void write_usize(usize) {}
    u64 finish() const { return h; }
  };
  Hasher build_hasher() const { return {}; }
};

}  // namespace word_hasher
