// A panic out of program code run by `format` (a Display, or an allocation
// failure set to panic) frees the half-built string on its way out.
#include <gtest/gtest.h>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"
#include "quon/std/alloc.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

namespace {
struct PanicsAfterWriting {};
}  // namespace
template <>
struct quon::core::fmt::Display<PanicsAfterWriting> {
  static Result fmt(const PanicsAfterWriting&, Formatter& f) {
    (void)f.write_str("some text that makes the string grow past its first estimate");
    quon::core::panicking::panic("display gave up", {});
  }
};

namespace {
// Makes every allocation fail once it has written its first text.
struct StarvesTheAllocator {};
}  // namespace
template <>
struct quon::core::fmt::Display<StarvesTheAllocator> {
  static Result fmt(const StarvesTheAllocator&, Formatter& f) {
    // More than fits on the stack, so that the string is on the heap.
    for (int i = 0; i < 10; ++i) (void)f.write_str("text that is already in the buffer");
    test_allocator::fail = true;
    return f.pad("and a field far wider than the buffer can take without growing");
  }
};

namespace {
// Runs `f`, which must panic, and returns the blocks it left allocated
// (the caught payload freed first).
template <class F>
long blocks_left_by_panic(F f) {
  panic::set_hook([](const quon::core::panic::PanicInfo&) {});
  test_allocator::reset();
  { EXPECT_TRUE(panic::catch_unwind(f).is_err()); }
  long left = long(test_allocator::blocks) - long(test_allocator::deallocations);
  (void)panic::take_hook();
  return left;
}
}  // namespace

TEST(FormatUnwinding, APanickingDisplayLeavesNoBuffer) {
  EXPECT_EQ(blocks_left_by_panic([] { (void)format("head {} tail"_f, PanicsAfterWriting{}); }), 0);
}

TEST(FormatUnwinding, AFailedGrowthThatPanicsFreesThePartialBuffer) {
  quon::std::alloc::set_alloc_error_hook([](quon::core::alloc::Layout) {
    test_allocator::fail = false;  // raising the panic allocates its payload
    quon::core::panicking::panic("out of memory", {});
  });
  EXPECT_EQ(blocks_left_by_panic([] { (void)format("{:>100000}"_f, StarvesTheAllocator{}); }), 0);
  test_allocator::fail = false;
  quon::std::alloc::take_alloc_error_hook();
}
