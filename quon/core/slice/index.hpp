// The panics raised when a span is indexed or cut out of range. Each reports
// the caller's location; numbers print in decimal.
#pragma once

#include "quon/config.hpp"
#include "quon/core/panicking.hpp"

namespace quon::core::slice::index {

// "range start index {start} out of range for slice of length {len}"
[[noreturn]] QUON_EXPORT void slice_start_index_len_fail(usize start, usize len, Location loc);
// "range end index {end} out of range for slice of length {len}"
[[noreturn]] QUON_EXPORT void slice_end_index_len_fail(usize end, usize len, Location loc);
// "slice index starts at {start} but ends at {end}"
[[noreturn]] QUON_EXPORT void slice_index_order_fail(usize start, usize end, Location loc);
// "attempted to index slice from after maximum usize"
[[noreturn]] QUON_EXPORT void slice_start_index_overflow_fail(Location loc);
// "attempted to index slice up to maximum usize"
[[noreturn]] QUON_EXPORT void slice_end_index_overflow_fail(Location loc);

}  // namespace quon::core::slice::index
