/*
 * Reports a slice bound of the largest `usize` as a panic at `loc`.
 */
#include "quon/core/panicking.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::traits {

void str_index_overflow_fail(Location loc) {
  panicking::panic("attempted to index str up to maximum usize", loc);
}

}  // namespace quon::core::str::traits
