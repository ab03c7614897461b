// `core::hash`: the `Hash` trait, the hasher interfaces and SipHash.
//
//     auto h = hash::sip::SipHasher13::new_with_keys(1, 2);
//     hash::hash(Str("key"), h);
//     u64 digest = h.finish();
#pragma once

#include "quon/core/hash/hash.hpp"
#include "quon/core/hash/sip.hpp"
#include "quon/core/hash/tuple.hpp"
