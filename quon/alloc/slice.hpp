// The stable slice sorts, which need the heap: `Slice::sort`, `sort_by` and
// `sort_by_key` (declared with `Slice`), over the merge sort of
// `core::slice::sort` with its scratch space taken from the allocator.
//
//     Vec<String> words;
//     words.push(String::from("pear"));
//     words.push(String::from("fig"));
//     words.sort();                                   // by `<`, equal ones in order
//     words.sort_by_key([](const String& w) { return w.len(); });
#pragma once

#include "quon/alloc/alloc.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/slice/sort.hpp"

namespace quon::alloc::slice {

// The scratch space of the stable sort. Failure is fatal, as for any buffer.
struct SortAlloc {
  template <class U>
  U* allocate(usize n) {
    core::alloc::Layout layout =
        core::alloc::Layout::from_size_align_unchecked(n * sizeof(U), alignof(U));
    u8* p = ::quon::alloc::alloc::alloc(layout);
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
    return reinterpret_cast<U*>(p);
  }
  template <class U>
  void deallocate(U* p, usize n) {
    ::quon::alloc::alloc::dealloc(
        p, core::alloc::Layout::from_size_align_unchecked(n * sizeof(U), alignof(U)));
  }
};

template <class T, class Less>
void stable_sort(Slice<T> v, Less& is_less) {
  static_assert(!::std::is_const_v<T>, "a shared view cannot be sorted");
  SortAlloc alloc;
  core::slice::sort::merge_sort(v.as_ptr(), v.len(), is_less, alloc);
}

}  // namespace quon::alloc::slice

namespace quon::core::slice {

template <class T>
void Slice<T>::sort() const {
  auto is_less = [](const T& a, const T& b) -> bool { return a < b; };
  ::quon::alloc::slice::stable_sort(*this, is_less);
}
template <class T>
template <class F>
void Slice<T>::sort_by(F compare) const {
  auto is_less = [&](const T& a, const T& b) -> bool { return compare(a, b) < 0; };
  ::quon::alloc::slice::stable_sort(*this, is_less);
}
template <class T>
template <class F>
void Slice<T>::sort_by_key(F key) const {
  auto is_less = [&](const T& a, const T& b) -> bool { return key(a) < key(b); };
  ::quon::alloc::slice::stable_sort(*this, is_less);
}

}  // namespace quon::core::slice
