// The skip-search lookup shared by the property tables of `unicode_data`
// (see tools/skip_search.py for the encoding). Used inside the library only.
#pragma once

#include "quon/core/primitive.hpp"

namespace quon::core::unicode::unicode_data {

// Whether `c` is in the set that `short_offset_runs` and `offsets` encode: a
// binary search over the chunk headers, then a walk of one chunk's runs.
template <usize HEADERS, usize OFFSETS>
constexpr bool skip_search(u32 c, const u32 (&short_offset_runs)[HEADERS],
                           const u8 (&offsets)[OFFSETS]) {
  auto prefix_sum = [](u32 header) { return header & 0x1FFFFF; };
  auto offset_index = [](u32 header) { return static_cast<usize>(header >> 21); };
  // The first chunk whose end lies beyond `c`; the last header lies beyond
  // every character, so the search stays inside the table. Branch-free
  // halving: on mixed text the compares are unpredictable.
  usize lo = 0;
  for (usize n = HEADERS; n > 1;) {
    usize half = n / 2;
    lo = prefix_sum(short_offset_runs[lo + half]) <= c ? lo + half : lo;
    n -= half;
  }
  lo += prefix_sum(short_offset_runs[lo]) <= c;
  usize chunk = lo;
  usize i = offset_index(short_offset_runs[chunk]);
  usize end = chunk + 1 < HEADERS ? offset_index(short_offset_runs[chunk + 1]) : OFFSETS;
  u32 total = c - (chunk > 0 ? prefix_sum(short_offset_runs[chunk - 1]) : 0);
  // The chunk's last run is the long one that closes it; it is never read.
  u32 sum = 0;
  for (; i + 1 < end; ++i) {
    sum += offsets[i];
    if (sum > total) break;
  }
  // Runs alternate outside, inside, outside, ... from index 0.
  return i % 2 == 1;
}

}  // namespace quon::core::unicode::unicode_data
