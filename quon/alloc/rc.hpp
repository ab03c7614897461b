// `alloc::rc`: the block layout of a reference-counted box.
//
//     struct Node { Node* next; u32 value; };
//     core::alloc::Layout block = rc::rcbox_layout_for_value_layout(core::alloc::Layout::of<Node>());
#pragma once

#include "quon/config.hpp"
#include "quon/core/alloc/layout.hpp"

namespace quon::alloc::rc {

// The layout of two machine-word counters (strong, then weak) followed by a
// value of `value` layout, padded to its alignment.
// Panics: the size overflows ("called `Result::unwrap()` on an `Err` value: LayoutError").
QUON_EXPORT core::alloc::Layout rcbox_layout_for_value_layout(core::alloc::Layout value);

}  // namespace quon::alloc::rc
