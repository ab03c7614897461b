// `alloc::sync`: the block layout of an atomically reference-counted box.
//
//     Layout block = sync::arcinner_layout_for_value_layout(Layout::of<Node>());
#pragma once

#include "quon/config.hpp"
#include "quon/core/alloc/layout.hpp"

namespace quon::alloc::sync {

// The layout of two atomic machine-word counters (strong, then weak)
// followed by a value of `value` layout, padded to its alignment.
// Panics: the size overflows ("called `Result::unwrap()` on an `Err` value: LayoutError").
QUON_EXPORT core::alloc::Layout arcinner_layout_for_value_layout(core::alloc::Layout value);

}  // namespace quon::alloc::sync
