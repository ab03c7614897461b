// `alloc::collections::btree`: the ordered map `BTreeMap` and set `BTreeSet`,
// a B-tree of heap nodes linked to their parents.
//
//     BTreeMap<u64, Str> names;
//     Option<Str> old = names.insert(2, "two");   // None: 2 was not there
//     (void)names.insert(1, "one");
//     for (auto [k, v] : names.iter()) println("{} {}"_f, k, v);   // 1 one, 2 two
#pragma once

#include "quon/alloc/collections/btree/map.hpp"
#include "quon/alloc/collections/btree/node.hpp"
#include "quon/alloc/collections/btree/set.hpp"

namespace quon {
using alloc::collections::btree::BTreeMap;
using alloc::collections::btree::BTreeSet;
}  // namespace quon
