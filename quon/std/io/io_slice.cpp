/*
 * Advances scatter/gather lists in place, with one template serving both the read-only and the
 * mutable slice type.
 */
#include "quon/std/io/io_slice.hpp"

#include <stddef.h>
#include <sys/uio.h>

#include "quon/core/panicking.hpp"

namespace quon::std::io {

static_assert(sizeof(IoSlice) == sizeof(iovec) && alignof(IoSlice) == alignof(iovec));
static_assert(sizeof(IoSliceMut) == sizeof(iovec) && alignof(IoSliceMut) == alignof(iovec));

namespace {
template <class S>
void advance_list(Slice<S>& bufs, usize n) {
  usize removed = 0;
  usize dropped = 0;  // bytes in the removed slices
  for (const S& buf : bufs) {
    // `dropped` never exceeds `n`, so the subtraction cannot wrap. With lengths 3, 0, 4 and `n` =
    // 3, the first two slices go and the third stays whole, advanced by 0.
    if (buf.len() > n - dropped) break;
    dropped += buf.len();
    ++removed;
  }
  bufs = bufs.slice_from(removed);
  if (bufs.is_empty()) {
    // An emptied list is legal only when `n` matched the total exactly.
    if (n != dropped) core::panicking::panic("advancing io slices beyond their length", Location{});
  } else {
    bufs.as_ptr()[0].advance(n - dropped);
  }
}
}  // namespace

void IoSlice::advance_slices(Slice<IoSlice>& bufs, usize n) { advance_list(bufs, n); }
void IoSliceMut::advance_slices(Slice<IoSliceMut>& bufs, usize n) { advance_list(bufs, n); }

void IoSlice::advance_past_end() {
  core::panicking::panic("advancing IoSlice beyond its length", Location{});
}
void IoSliceMut::advance_past_end() {
  core::panicking::panic("advancing IoSlice beyond its length", Location{});
}

}  // namespace quon::std::io
