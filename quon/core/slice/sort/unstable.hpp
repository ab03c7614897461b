// Part of quon/core/slice/sort.hpp: the unstable sort, a pattern-defeating
// quicksort. It sorts in place, allocates nothing, recurses only into the
// shorter side and falls back to heapsort once partitions keep coming out
// unbalanced. Every scan is bounded by the slice, so an inconsistent order
// yields some permutation, never an access out of bounds.
#pragma once

#include <bit>

#include "quon/core/slice/sort/moves.hpp"

namespace quon::core::slice::sort {

namespace unstable {
inline constexpr usize MAX_INSERTION = 20;
inline constexpr usize SHORTEST_MEDIAN_OF_MEDIANS = 50;
inline constexpr usize MAX_PIVOT_SWAPS = 4 * 3;
inline constexpr usize BLOCK = 128;
inline constexpr usize MAX_PARTIAL_STEPS = 5;
inline constexpr usize SHORTEST_SHIFTING = 50;
}  // namespace unstable

template <class T, class Less>
void insertion_sort(T* v, usize len, Less& is_less) {
  for (usize i = 1; i < len; ++i) shift_tail(v, i + 1, is_less);
}

template <class T, class Less>
void heapsort(T* v, usize len, Less& is_less) {
  auto sift_down = [&](usize node, usize end) {
    for (;;) {
      usize child = 2 * node + 1;
      if (child >= end) return;
      if (child + 1 < end && is_less(v[child], v[child + 1])) ++child;
      if (!is_less(v[node], v[child])) return;
      swap(v + node, v + child);
      node = child;
    }
  };
  for (usize i = len / 2; i > 0; --i) sift_down(i - 1, len);
  for (usize i = len; i > 1; --i) {
    swap(v, v + i - 1);
    sift_down(0, i - 1);
  }
}

// A few steps of insertion sort on a slice that looks sorted: true when it
// turns out sorted. Below SHORTEST_SHIFTING elements nothing is moved.
template <class T, class Less>
bool partial_insertion_sort(T* v, usize len, Less& is_less) {
  usize i = 1;
  for (usize step = 0; step < unstable::MAX_PARTIAL_STEPS; ++step) {
    while (i < len && !is_less(v[i], v[i - 1])) ++i;
    if (i == len) return true;
    if (len < unstable::SHORTEST_SHIFTING) return false;
    swap(v + i - 1, v + i);
    if (i >= 2) {
      shift_tail(v, i, is_less);
      insert_head(v + i, len - i, is_less);
    }
  }
  return false;
}

// Swaps three elements around the middle with pseudo-random ones. The
// generator is seeded with the length, so the result is a fixed function of
// the input.
template <class T>
void break_patterns(T* v, usize len) {
  if (len < 8) return;
  u32 random = static_cast<u32>(len);
  auto next_u32 = [&] {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return random;
  };
  usize mask = ::std::bit_ceil(len) - 1;
  usize pos = len / 4 * 2;
  for (usize i = 0; i < 3; ++i) {
    u64 high = next_u32();  // sequenced: the first draw is the high half
    u64 low = next_u32();
    usize other = static_cast<usize>(high << 32 | low) & mask;
    if (other >= len) other -= len;
    swap(v + pos - 1 + i, v + other);
  }
}

struct Pivot {
  usize index;
  bool likely_sorted;
};

// Median of three, or pseudo-median of nine from SHORTEST_MEDIAN_OF_MEDIANS
// elements. Many swaps suggest descending input, which is reversed.
template <class T, class Less>
Pivot choose_pivot(T* v, usize len, Less& is_less) {
  usize a = len / 4 * 1;
  usize b = len / 4 * 2;
  usize c = len / 4 * 3;
  usize swaps = 0;
  if (len >= 8) {
    auto sort2 = [&](usize& x, usize& y) {
      if (is_less(v[y], v[x])) {
        usize t = x;
        x = y;
        y = t;
        ++swaps;
      }
    };
    auto sort3 = [&](usize& x, usize& y, usize& z) {
      sort2(x, y);
      sort2(y, z);
      sort2(x, y);
    };
    if (len >= unstable::SHORTEST_MEDIAN_OF_MEDIANS) {
      auto sort_adjacent = [&](usize& x) {
        usize before = x - 1;
        usize after = x + 1;
        sort3(before, x, after);
      };
      sort_adjacent(a);
      sort_adjacent(b);
      sort_adjacent(c);
    }
    sort3(a, b, c);
  }
  if (swaps < unstable::MAX_PIVOT_SWAPS) return {b, swaps == 0};
  reverse(v, len);
  return {len - 1 - b, true};
}

// Splits `v` into the elements less than `pivot` followed by the rest,
// walking in blocks of BLOCK from both ends: the count of the former.
template <class T, class Less>
usize partition_in_blocks(T* v, usize len, const T& pivot, Less& is_less) {
  using unstable::BLOCK;
  T* l = v;
  T* r = v + len;
  usize block_l = BLOCK;
  usize block_r = BLOCK;
  u8 offsets_l[BLOCK];
  u8 offsets_r[BLOCK];
  u8* start_l = offsets_l;
  u8* end_l = offsets_l;
  u8* start_r = offsets_r;
  u8* end_r = offsets_r;

  for (;;) {
    usize width = static_cast<usize>(r - l);
    bool is_done = width <= 2 * BLOCK;
    if (is_done) {
      // Size the last blocks to the gap; a side with offsets left keeps its
      // full block.
      usize rem = width;
      if (start_l < end_l || start_r < end_r) rem -= BLOCK;
      if (start_l < end_l) {
        block_r = rem;
      } else if (start_r < end_r) {
        block_l = rem;
      } else {
        block_l = rem / 2;
        block_r = rem - block_l;
      }
    }
    if (start_l == end_l) {
      start_l = end_l = offsets_l;
#pragma GCC unroll 8
      for (usize i = 0; i < block_l; ++i) {
        *end_l = static_cast<u8>(i);
        end_l += !is_less(l[i], pivot);  // branch-free on purpose: measured hot loop
      }
    }
    if (start_r == end_r) {
      start_r = end_r = offsets_r;
#pragma GCC unroll 8
      for (usize i = 0; i < block_r; ++i) {
        *end_r = static_cast<u8>(i);
        end_r += is_less(*(r - 1 - i), pivot);
      }
    }
    usize count = static_cast<usize>(end_l - start_l);
    if (static_cast<usize>(end_r - start_r) < count) count = static_cast<usize>(end_r - start_r);
    if (count > 0) {
      // One cyclic rotation instead of `count` swaps.
      auto left = [&] { return l + *start_l; };
      auto right = [&] { return r - 1 - *start_r; };
      mem::MaybeUninit<T> tmp;
      relocate(tmp.ptr(), left());
      relocate(left(), right());
      for (usize k = 1; k < count; ++k) {
        ++start_l;
        relocate(right(), left());
        ++start_r;
        relocate(left(), right());
      }
      relocate(right(), tmp.ptr());
      ++start_l;
      ++start_r;
    }
    if (start_l == end_l) l += block_l;
    if (start_r == end_r) r -= block_r;
    if (is_done) break;
  }

  // Move what is left of the unfinished block to the boundary.
  if (start_l < end_l) {
    while (start_l < end_l) {
      --end_l;
      swap(l + *end_l, r - 1);
      --r;
    }
    return static_cast<usize>(r - v);
  }
  while (start_r < end_r) {
    --end_r;
    swap(l, r - 1 - *end_r);
    ++l;
  }
  return static_cast<usize>(l - v);
}

struct Partitioned {
  usize mid;
  bool was_partitioned;  // nothing had to move
};

// Partitions around `v[pivot]`, which ends at `mid`: before it the elements
// less than it, after it the rest.
template <class T, class Less>
Partitioned partition(T* v, usize len, usize pivot, Less& is_less) {
  swap(v, v + pivot);
  usize mid;
  bool was_partitioned;
  {
    Hole<T> held(v);  // compared from here, written back on every way out
    const T& p = held.value();
    T* rest = v + 1;
    usize l = 0;
    usize r = len - 1;
    while (l < r && is_less(rest[l], p)) ++l;
    while (l < r && !is_less(rest[r - 1], p)) --r;
    was_partitioned = l >= r;
    mid = l + partition_in_blocks(rest + l, r - l, p, is_less);
  }
  swap(v, v + mid);
  return {mid, was_partitioned};
}

// Moves the elements equal to `v[pivot]` (which is known to be the minimum)
// to the front: their count, the pivot included.
template <class T, class Less>
usize partition_equal(T* v, usize len, usize pivot, Less& is_less) {
  swap(v, v + pivot);
  Hole<T> held(v);
  const T& p = held.value();
  T* rest = v + 1;
  usize l = 0;
  usize r = len - 1;
  for (;;) {
    while (l < r && !is_less(p, rest[l])) ++l;
    while (l < r && is_less(p, rest[r - 1])) --r;
    if (l >= r) break;
    --r;
    swap(rest + l, rest + r);
    ++l;
  }
  return l + 1;
}

// `pred` is the pivot of the enclosing partition (not greater than any
// element here), or null; `limit` counts the unbalanced partitions allowed
// before heapsort.
template <class T, class Less>
void recurse(T* v, usize len, Less& is_less, const T* pred, u32 limit) {
  bool was_balanced = true;
  bool was_partitioned = true;
  for (;;) {
    if (len <= unstable::MAX_INSERTION) {
      insertion_sort(v, len, is_less);
      return;
    }
    if (limit == 0) {
      heapsort(v, len, is_less);
      return;
    }
    if (!was_balanced) {
      break_patterns(v, len);
      --limit;
    }
    Pivot pivot = choose_pivot(v, len, is_less);
    if (was_balanced && was_partitioned && pivot.likely_sorted &&
        partial_insertion_sort(v, len, is_less))
      return;
    if (pred != nullptr && !is_less(*pred, v[pivot.index])) {
      usize mid = partition_equal(v, len, pivot.index, is_less);
      v += mid;
      len -= mid;
      continue;
    }
    Partitioned part = partition(v, len, pivot.index, is_less);
    usize mid = part.mid;
    was_balanced = (mid < len - mid ? mid : len - mid) >= len / 8;
    was_partitioned = part.was_partitioned;
    T* right = v + mid + 1;
    usize right_len = len - mid - 1;
    if (mid < right_len) {
      recurse(v, mid, is_less, pred, limit);
      pred = v + mid;
      v = right;
      len = right_len;
    } else {
      recurse(right, right_len, is_less, v + mid, limit);
      len = mid;
    }
  }
}

// Sorts `v[0, len)` by `is_less`, not keeping the order of equal elements.
template <class T, class Less>
void quicksort(T* v, usize len, Less& is_less) {
  u32 limit = static_cast<u32>(64 - ::std::countl_zero(static_cast<u64>(len)));
  recurse(v, len, is_less, static_cast<const T*>(nullptr), limit);
}

}  // namespace quon::core::slice::sort
