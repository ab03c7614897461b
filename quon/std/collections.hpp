// `std::collections`: the maps and sets under their short names.
//
//     std::collections::HashMap<String, u32> counts;     // any order, one lookup each
//     std::collections::BTreeMap<String, u32> ordered;   // ascending keys
#pragma once

#include "quon/alloc/collections/btree.hpp"
#include "quon/std/collections/hash/map.hpp"
#include "quon/std/collections/hash/set.hpp"

namespace quon::std::collections {
using hash::map::DefaultHasher;
using hash::map::HashMap;
using hash::map::RandomState;
using hash::set::HashSet;
using ::quon::alloc::collections::btree::BTreeMap;
using ::quon::alloc::collections::btree::BTreeSet;
}  // namespace quon::std::collections
