/*
 * Keeps the panics of `advance` and `append` out of line; neither returns, so no cursor moves past
 * the buffer's capacity.
 */
#include "quon/std/io/borrowed_buf.hpp"

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::std::io {

void BorrowedCursor::advance_past_capacity() {
  core::panicking::assertion::failed<"self.capacity() >= n">();
}
void BorrowedCursor::append_past_capacity() {
  core::panicking::assertion::failed<"self.capacity() >= buf.len()">();
}

}  // namespace quon::std::io
