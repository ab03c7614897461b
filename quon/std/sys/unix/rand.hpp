// Operating-system randomness: the bytes behind the hash maps' keys.
//
//     u8 seed[32];
//     rand::imp::fill_bytes(seed);
//     auto [k0, k1] = rand::hashmap_random_keys();
//
// Failures are not reported: every one panics.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::std::sys::unix::rand {

// Two fresh keys from 16 random bytes: bytes 0 to 7 are `first` (k0),
// 8 to 15 `second` (k1), each little-endian.
QUON_EXPORT ::std::pair<u64, u64> hashmap_random_keys();

namespace imp {
// Fills all of `buffer` with random bytes, or panics.
QUON_EXPORT void fill_bytes(Slice<u8> buffer);
}  // namespace imp

}  // namespace quon::std::sys::unix::rand
