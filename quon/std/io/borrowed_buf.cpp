#include "quon/std/io/borrowed_buf.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::io {

void BorrowedCursor::advance_past_capacity() {
  core::panicking::panic("assertion failed: self.capacity() >= n", Location{});
}
void BorrowedCursor::append_past_capacity() {
  core::panicking::panic("assertion failed: self.capacity() >= buf.len()", Location{});
}

}  // namespace quon::std::io
