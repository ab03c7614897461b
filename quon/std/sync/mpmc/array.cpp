/*
 * Panics for the bounded channel's constructor, both raised before it allocates its buffer.
 */
#include "quon/std/sync/mpmc/array.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::sync::mpmc::array::detail {
void zero_capacity() { core::panicking::panic("capacity must be positive", {}); }
void capacity_overflow() { core::panicking::panic("capacity overflow", {}); }
}  // namespace quon::std::sync::mpmc::array::detail
