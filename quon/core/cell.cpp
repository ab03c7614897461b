/*
 * Turns refused `RefCell` borrows into panics, pairing an erased error with its Debug formatter.
 */
#include "quon/core/cell.hpp"

namespace quon::core::cell::detail {

void panic_already_mutably_borrowed(Location loc) {
  BorrowError e;
  result::unwrap_failed("already mutably borrowed", &e,
                        &fmt::format_erased<fmt::Debug, BorrowError>, loc);
}

// Reached while any borrow lives, shared or exclusive: `borrow_mut` needs a zero flag.
void panic_already_borrowed(Location loc) {
  BorrowMutError e;
  result::unwrap_failed("already borrowed", &e, &fmt::format_erased<fmt::Debug, BorrowMutError>,
                        loc);
}

}  // namespace quon::core::cell::detail
