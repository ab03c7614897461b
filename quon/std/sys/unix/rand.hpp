// Operating-system randomness: the bytes behind the hash maps' keys.
//
//     u8 seed[32];
//     rand::imp::fill_bytes(seed);
//     auto [k0, k1] = rand::hashmap_random_keys();
//
// Failures are not reported: every one panics.
#pragma once

#include <stddef.h>

#include <utility>

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::rand {

// Two fresh keys from 16 random bytes: bytes 0 to 7 are `first` (k0),
// 8 to 15 `second` (k1), each little-endian.
QUON_EXPORT ::std::pair<u64, u64> hashmap_random_keys();

namespace imp {
// Fills all of `buffer` with random bytes, or panics: from `getentropy`
// when the system has it, else from "/dev/urandom".
QUON_EXPORT void fill_bytes(Slice<u8> buffer);

// `fill_bytes` with `getentropy` standing for the system's (`None`: the
// system lacks it). Both ways can be tested on one system through it.
using Getentropy = int (*)(void*, size_t);
QUON_EXPORT void fill_bytes_using(Option<Getentropy> getentropy, Slice<u8> buffer);
}  // namespace imp

}  // namespace quon::std::sys::unix::rand

#pragma pop_macro("unix")
