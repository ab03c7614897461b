/*
 * Checks borrow tracking at run time: shared guards may coexist, an exclusive guard excludes the
 * others, and a guard gives its borrow back when it is destroyed. The `try_` forms return an error
 * on conflict where the plain forms panic. Scopes in the tests decide when a borrow ends, so
 * moving a check across a brace changes what it tests.
 */
#include "quon/core/cell.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::RefCell;
using quon::core::cell::BorrowError;
using quon::core::cell::BorrowMutError;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

TEST(RefCell, SharedBorrowsCoexistAndExcludeTheExclusiveOne) {
  RefCell<int> cell(5);
  {
    auto a = cell.borrow();
    auto b = cell.try_borrow();
    ASSERT_TRUE(b.is_ok());
    EXPECT_EQ(*a + *b.unwrap(), 10);
    EXPECT_TRUE(cell.try_borrow_mut().is_err());
  }
  {
    auto m = cell.borrow_mut();
    *m = 7;
    EXPECT_EQ(cell.try_borrow().unwrap_err(), BorrowError{});
    EXPECT_EQ(cell.try_borrow_mut().unwrap_err(), BorrowMutError{});
  }
  EXPECT_EQ(*cell.borrow(), 7);
  EXPECT_TRUE(cell.try_borrow_mut().is_ok());  // all borrows ended
  EXPECT_EQ(std::move(cell).into_inner(), 7);
}

TEST(RefCell, MovedGuardsReleaseOnce) {
  RefCell<int> cell(1);
  {
    auto m = cell.borrow_mut();
    // Both `m` and `moved` are destroyed at the brace, but the borrow has passed to `moved`, so
    // only that one may release it.
    auto moved = std::move(m);
    *moved = 2;
  }
  auto r = cell.borrow();
  { auto moved = std::move(r); }
  EXPECT_TRUE(cell.try_borrow_mut().is_ok());
}

TEST(RefCell, ErrorForms) {
  EXPECT_EQ(text(format("{}|{:?}"_f, BorrowError{}, BorrowError{})),
            "already mutably borrowed|BorrowError");
  // The text has 16 characters, so a width of 18 shows that padding applies to the error's
  // message.
  EXPECT_EQ(text(format("{:>18}|{:?}"_f, BorrowMutError{}, BorrowMutError{})),
            "  already borrowed|BorrowMutError");
}

TEST(RefCellDeathTest, ConflictingBorrowsPanicAtTheCaller) {
  RefCell<int> cell(0);
  // The second guard is requested while `m` is still alive in the same block, which is what sets
  // off the panic.
  EXPECT_DEATH(
      {
        auto m = cell.borrow_mut();
        auto again = cell.borrow_mut();
      },
      "'already borrowed: BorrowMutError', tests/core/cell_test\\.cpp:");
  EXPECT_DEATH(
      {
        auto m = cell.borrow_mut();
        auto shared = cell.borrow();
      },
      "'already mutably borrowed: BorrowError'");
}

}  // namespace
