// Part of quon/core/slice/sort.hpp: moving elements while sorting.
//
// A slot of the slice is either live or a hole. An element taken out leaves a
// hole, and a guard's destructor fills it again, also when a comparison
// panics, so the slice always ends up holding every element exactly once.
// Moves are relocations (`core::mem`), which cannot be left halfway: a move
// constructor that panics ends the process.
#pragma once

#include "quon/config.hpp"
#include "quon/core/mem.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::slice::sort {

using mem::relocate;
using mem::relocate_n;
template <class T>
QUON_INLINE void swap(T* a, T* b) noexcept {
  if (a == b) return;
  mem::MaybeUninit<T> tmp;
  relocate(tmp.ptr(), a);
  relocate(a, b);
  relocate(b, tmp.ptr());
}

template <class T>
void reverse(T* v, usize len) noexcept {
  for (usize i = 0, j = len; i + 1 < j; ++i, --j) swap(v + i, v + j - 1);
}

// An element held out of the slice; `dest` is its hole, which the
// destructor fills.
template <class T>
class Hole {
 public:
  explicit Hole(T* src) : dest(src) { relocate(slot_.ptr(), src); }
  ~Hole() { relocate(dest, slot_.ptr()); }
  Hole(const Hole&) = delete;
  Hole& operator=(const Hole&) = delete;
  const T& value() { return slot_.value; }

  T* dest;

 private:
  mem::MaybeUninit<T> slot_;
};

// Inserts `v[0]` into the sorted `v[1, len)` (head insertion).
template <class T, class Less>
void insert_head(T* v, usize len, Less& is_less) {
  if (len < 2 || !is_less(v[1], v[0])) return;
  Hole<T> hole(v);
  relocate(v, v + 1);
  hole.dest = v + 1;
  for (usize i = 2; i < len && is_less(v[i], hole.value()); ++i) {
    relocate(v + i - 1, v + i);
    hole.dest = v + i;
  }
}

// Inserts `v[len - 1]` into the sorted `v[0, len - 1)`.
template <class T, class Less>
void shift_tail(T* v, usize len, Less& is_less) {
  if (len < 2 || !is_less(v[len - 1], v[len - 2])) return;
  Hole<T> hole(v + len - 1);
  relocate(v + len - 1, v + len - 2);
  hole.dest = v + len - 2;
  for (usize i = len - 2; i > 0 && is_less(hole.value(), v[i - 1]); --i) {
    relocate(v + i, v + i - 1);
    hole.dest = v + i - 1;
  }
}

}  // namespace quon::core::slice::sort
