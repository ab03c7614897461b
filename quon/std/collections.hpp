// `std::collections`: the hash map and set under their short names.
//
//     std::collections::HashMap<String, u32> counts;
#pragma once

#include "quon/std/collections/hash/map.hpp"
#include "quon/std/collections/hash/set.hpp"

namespace quon::std::collections {
using hash::map::DefaultHasher;
using hash::map::HashMap;
using hash::map::RandomState;
using hash::set::HashSet;
}  // namespace quon::std::collections
