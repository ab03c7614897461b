// `std::collections::hash::map`: `HashMap`, keyed by `RandomState`.
//
//     HashMap<String, u32> counts;
//     counts.entry(String::from("apple")).or_insert(0) += 1;
#pragma once

#include "quon/std/collections/hash/map/hash_map.hpp"
#include "quon/std/collections/hash/map/random_state.hpp"
