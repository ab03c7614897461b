// The two sorting algorithms behind the slice sorts: a stable merge sort over
// natural runs, whose scratch space the caller's allocator provides, and an
// unstable pattern-defeating quicksort that sorts in place. Both take an
// order `is_less(a, b)`: true when `a` must come before `b`.
//
//     u64 v[] = {3, 1, 2};
//     auto is_less = [](const u64& a, const u64& b) { return a < b; };
//     sort::quicksort(v, 3, is_less);
//
// Programs call them through `Slice::sort`, `sort_unstable` and their `_by`
// and `_by_key` forms.
#pragma once

#include "quon/core/slice/sort/moves.hpp"
#include "quon/core/slice/sort/stable.hpp"
#include "quon/core/slice/sort/unstable.hpp"
