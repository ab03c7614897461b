// A C++ exception thrown by program code that the panic path runs (the hook,
// a Display of the message) leaves the panic machinery as it was: the count
// back at zero, the hook lock free, later panics caught as usual.
#include <gtest/gtest.h>

#include <thread>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;
namespace panicking = quon::std::panicking;
using quon::core::panic::PanicInfo;

namespace {
struct Throws {};
}  // namespace
template <>
struct quon::core::fmt::Display<Throws> {
  static Result fmt(const Throws&, Formatter&) { throw 7; }
};

namespace {
// Panics inside a boundary, catches the C++ exception before it reaches the
// boundary (which would abort), and reports what the thread saw afterwards.
template <class F>
int thrown_through_panic(F raise) {
  int thrown = 0;
  bool still_panicking = true;
  auto outer = panic::catch_unwind([&] {
    try {
      raise();
    } catch (int v) {
      thrown = v;
    }
    still_panicking = panicking::panicking();
  });
  EXPECT_TRUE(outer.is_ok());
  EXPECT_FALSE(still_panicking);
  return thrown;
}

void expect_machinery_works() {
  // The hook lock is free: another thread can replace the hook.
  std::thread other([] { panicking::set_hook([](const PanicInfo&) {}); });
  other.join();
  auto caught = panic::catch_unwind([] { quon::core::panicking::panic("after", {}); });
  ASSERT_TRUE(caught.is_err());
  EXPECT_TRUE(std::move(caught).unwrap_err().downcast_ref<Str>().unwrap() == Str("after"));
  (void)panicking::take_hook();
}
}  // namespace

TEST(ForeignExceptionInPanic, FromTheHook) {
  panicking::set_hook([](const PanicInfo&) { throw 5; });
  EXPECT_EQ(thrown_through_panic([] { quon::core::panicking::panic("boom", {}); }), 5);
  expect_machinery_works();
}

TEST(ForeignExceptionInPanic, FromTheMessagesDisplayUnderTheDefaultHook) {
  EXPECT_EQ(thrown_through_panic(
                [] { quon::core::panicking::panic_fmt(format_args("{}"_f, Throws{}), {}); }),
            7);
  expect_machinery_works();
}
