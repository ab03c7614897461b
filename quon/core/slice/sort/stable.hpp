// Part of quon/core/slice/sort.hpp: the stable sort, a merge sort over
// natural runs. Runs are found walking backwards, so that merges mostly
// proceed forwards.
//
// This layer has no heap: the scratch buffer and the run stack come from the
// caller's allocator, any type with
//     template <class U> U* allocate(usize n);   // never null
//     template <class U> void deallocate(U* p, usize n);
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/slice/sort/moves.hpp"

namespace quon::core::slice::sort {

namespace stable {
inline constexpr usize MAX_INSERTION = 20;
inline constexpr usize MIN_RUN = 10;
inline constexpr usize FIRST_RUNS = 16;
}  // namespace stable

struct TimSortRun {
  usize len;
  usize start;
};

// Raw memory for `n` elements, returned on every way out.
template <class U, class Alloc>
class BufGuard {
 public:
  BufGuard(Alloc& alloc, usize n) : alloc_(&alloc), ptr_(alloc.template allocate<U>(n)), cap_(n) {}
  ~BufGuard() { alloc_->template deallocate<U>(ptr_, cap_); }
  BufGuard(const BufGuard&) = delete;
  BufGuard& operator=(const BufGuard&) = delete;
  U* ptr() const { return ptr_; }
  usize capacity() const { return cap_; }

 protected:
  Alloc* alloc_;
  U* ptr_;
  usize cap_;
};

// The run stack, the newest run last.
template <class Alloc>
class RunVec : BufGuard<TimSortRun, Alloc> {
  using Buf = BufGuard<TimSortRun, Alloc>;

 public:
  explicit RunVec(Alloc& alloc) : Buf(alloc, stable::FIRST_RUNS) {}
  usize len() const { return len_; }
  TimSortRun& operator[](usize i) {
    if (i >= len_) panicking::panic_bounds_check(i, len_, {});
    return this->ptr_[i];
  }
  void push(TimSortRun run) {
    if (len_ == this->cap_) grow();
    this->ptr_[len_++] = run;
  }
  void remove(usize i) {
    if (i >= len_) panicking::panic_bounds_check(i, len_, {});
    for (usize k = i + 1; k < len_; ++k) this->ptr_[k - 1] = this->ptr_[k];
    --len_;
  }

 private:
  void grow() {
    TimSortRun* bigger = this->alloc_->template allocate<TimSortRun>(2 * this->cap_);
    for (usize k = 0; k < len_; ++k) bigger[k] = this->ptr_[k];
    this->alloc_->template deallocate<TimSortRun>(this->ptr_, this->cap_);
    this->ptr_ = bigger;
    this->cap_ *= 2;
  }
  usize len_ = 0;
};

// Elements of a merge still in the scratch buffer, [start, end); the
// destructor moves them into the gap at `dest`, also when a comparison
// panics.
template <class T>
struct MergeHole {
  T* start;
  T* end;
  T* dest;
  ~MergeHole() { relocate_n(dest, start, static_cast<usize>(end - start)); }
};

// Merges the sorted runs `v[0, mid)` and `v[mid, len)` through `buf`, which
// has room for the shorter one. Equal elements keep their order.
template <class T, class Less>
void merge(T* v, usize len, usize mid, T* buf, Less& is_less) {
  T* v_mid = v + mid;
  T* v_end = v + len;
  if (mid <= len - mid) {
    // The left run goes to the buffer; merge forwards.
    relocate_n(buf, v, mid);
    MergeHole<T> hole{buf, buf + mid, v};
    T* right = v_mid;
    while (hole.start < hole.end && right < v_end) {
      T* from = is_less(*right, *hole.start) ? right++ : hole.start++;
      relocate(hole.dest++, from);
    }
  } else {
    // The right run goes to the buffer; merge backwards.
    relocate_n(buf, v_mid, len - mid);
    MergeHole<T> hole{buf, buf + (len - mid), v_mid};
    T* out = v_end;
    while (v < hole.dest && buf < hole.end) {
      T* from = is_less(*(hole.end - 1), *(hole.dest - 1)) ? --hole.dest : --hole.end;
      relocate(--out, from);
    }
  }
}

// The pair of runs (r, r + 1) to merge next, or -1 when the stack holds.
template <class Alloc>
isize collapse(RunVec<Alloc>& runs) {
  usize n = runs.len();
  if (n < 2) return -1;
  bool needed = runs[n - 1].start == 0 || runs[n - 2].len <= runs[n - 1].len ||
                (n >= 3 && runs[n - 3].len <= runs[n - 2].len + runs[n - 1].len) ||
                (n >= 4 && runs[n - 4].len <= runs[n - 3].len + runs[n - 2].len);
  if (!needed) return -1;
  if (n >= 3 && runs[n - 3].len < runs[n - 1].len) return static_cast<isize>(n - 3);
  return static_cast<isize>(n - 2);
}

// Sorts `v[0, len)` by `is_less`, keeping equal elements in their order.
template <class T, class Less, class Alloc>
void merge_sort(T* v, usize len, Less& is_less, Alloc& alloc) {
  if (len <= stable::MAX_INSERTION) {
    for (usize i = len < 2 ? 0 : len - 1; i > 0; --i) insert_head(v + i - 1, len - i + 1, is_less);
    return;
  }
  BufGuard<T, Alloc> buf(alloc, len / 2);
  RunVec<Alloc> runs(alloc);
  usize end = len;
  while (end > 0) {
    usize start = end - 1;
    if (start > 0) {
      --start;
      if (is_less(v[start + 1], v[start])) {
        while (start > 0 && is_less(v[start], v[start - 1])) --start;
        reverse(v + start, end - start);
      } else {
        while (start > 0 && !is_less(v[start], v[start - 1])) --start;
      }
    }
    while (start > 0 && end - start < stable::MIN_RUN) {
      --start;
      insert_head(v + start, end - start, is_less);
    }
    runs.push({end - start, start});
    end = start;
    for (isize r; (r = collapse(runs)) >= 0;) {
      usize i = static_cast<usize>(r);
      TimSortRun left = runs[i + 1];
      TimSortRun right = runs[i];
      merge(v + left.start, left.len + right.len, left.len, buf.ptr(), is_less);
      runs[i] = {left.len + right.len, left.start};
      runs.remove(i + 1);
    }
  }
  if (runs.len() != 1 || runs[0].start != 0 || runs[0].len != len)
    panicking::assertion::failed<"runs.len() == 1 && runs[0].start == 0 && runs[0].len == len">();
}

}  // namespace quon::core::slice::sort

namespace quon::core::fmt {
template <>
struct Debug<slice::sort::TimSortRun> {
  static Result fmt(const slice::sort::TimSortRun& run, Formatter& f) {
    return f.debug_struct_field2_finish("TimSortRun", "len", run.len, "start", run.start);
  }
};
}  // namespace quon::core::fmt
