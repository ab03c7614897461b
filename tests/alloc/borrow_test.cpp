// `Cow<Str>` and its appending rules.
#include "quon/alloc/borrow.hpp"

#include <gtest/gtest.h>

#include <string>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using test_allocator::Call;

namespace {
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
// The capacity is given apart from the text, so that `owned("", 16)` yields an empty value that
// still holds a block.
Cow<Str> owned(Str s, usize cap) {
  String out = String::with_capacity(cap);
  out.push_str(s);
  return Cow<Str>::owned(std::move(out));
}
class CowTest : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
};
}  // namespace

TEST_F(CowTest, AnEmptyLeftSideBecomesTheRightSide) {
  Str right = "right";
  Cow<Str> a = Cow<Str>::borrowed("");
  a += right;
  EXPECT_TRUE(a.is_borrowed());
  // Equal addresses show that the view itself was taken over, not a copy of its text.
  EXPECT_EQ(a.borrow().as_chars(), right.as_chars());

  Cow<Str> b = owned("", 16);
  a = Cow<Str>::borrowed("");
  b += right;  // the empty buffer is freed, the view kept
  EXPECT_TRUE(b.is_borrowed());
  EXPECT_EQ(test_allocator::last.kind, Call::Dealloc);

  Cow<Str> rhs = owned("moved", 32);
  // Noted before the move, to show that the right side's block changes hands without being copied.
  const char* block = rhs.borrow().as_chars();
  Cow<Str> c = Cow<Str>::borrowed("");
  c += std::move(rhs);
  EXPECT_TRUE(c.is_owned());
  EXPECT_EQ(c.borrow().as_chars(), block);
}

TEST_F(CowTest, AnEmptyRightSideChangesNothing) {
  Str left = "left";
  Cow<Str> a = Cow<Str>::borrowed(left);
  a += Str("");
  a += Cow<Str>::borrowed("");
  // An owned right side that is empty must not turn the borrowed left side into an owned one.
  a += owned("", 8);
  EXPECT_TRUE(a.is_borrowed());
  EXPECT_EQ(a.borrow().as_chars(), left.as_chars());
}

TEST_F(CowTest, ABorrowedLeftSideIsCopiedWithExactlyBothLengths) {
  Cow<Str> a = Cow<Str>::borrowed("abc");
  a += Str("de");
  ASSERT_TRUE(a.is_owned());
  EXPECT_EQ(text(a), "abcde");
  EXPECT_EQ(test_allocator::last.kind, Call::Alloc);
  EXPECT_EQ(test_allocator::last.size, 5u);
  a += Cow<Str>::borrowed("f");  // owned now: amortised growth
  EXPECT_EQ(text(a), "abcdef");
  // The sixth byte doubles the capacity from 5 to 10; exact growth would have given 6.
  EXPECT_EQ(std::move(a).into_owned().capacity(), 10u);

  Cow<Str> b = Cow<Str>::borrowed("x");
  b += owned("yz", 2);
  EXPECT_EQ(text(b), "xyz");
  // Sized for 1 + 2 bytes, with no room to spare.
  EXPECT_EQ(std::move(b).into_owned().capacity(), 3u);
}

TEST_F(CowTest, OwnershipAndFormatting) {
  Cow<Str> a = Cow<Str>::borrowed("view");
  Cow<Str> b = a.clone();
  EXPECT_TRUE(b.is_borrowed());
  // Writing needs an owned buffer, so `a` gets its own copy here while `b` goes on viewing the
  // original four bytes.
  a.to_mut().push(U'!');
  EXPECT_TRUE(a.is_owned());
  EXPECT_EQ(a, Str("view!"));
  EXPECT_EQ(text(format("[{:<6}]"_f, a)), "[view! ]");
  String s = std::move(b).into_owned();
  EXPECT_EQ(s.capacity(), 4u);
}
