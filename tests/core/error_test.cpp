/*
 * Exercises an error interface and an owning box for error objects. Small error types override
 * different parts of the interface, so the tests can tell the defaults from the overrides and can
 * walk a chain of sources from the outermost error down. The box tests take the allocator's count
 * of live blocks as a baseline, move boxes around, and then check that each object was destroyed
 * and its block freed with matching size and alignment.
 */
#include "quon/core/error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"
#include "std/io/checked_allocator.hpp"

using namespace quon::prelude;
namespace fmt = quon::core::fmt;
using quon::core::error::BoxedError;
using quon::core::error::Error;
using quon::core::error::Source;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// A chain link: prints its name and points at the next link, if any.
struct Link final : Error {
  Link(Str name, const Error* next) : name(name), next(next) {}
  // Going through pad applies the caller's width, which is how {:>6} puts two spaces before leaf.
  fmt::Result fmt_display(fmt::Formatter& f) const override { return f.pad(name); }
  fmt::Result fmt_debug(fmt::Formatter& f) const override {
    return f.debug_struct("Link").field("name", name).finish();
  }
  Option<const Error&> source() const override {
    if (next == nullptr) return None;
    return Option<const Error&>(*next);
  }
  Str name;
  // Borrowed: the next error must outlive this one, and null ends the chain.
  const Error* next;
};

// Overrides everything, with a cause that differs from its source.
struct Legacy final : Error {
  explicit Legacy(const Error& c) : c(&c) {}
  fmt::Result fmt_display(fmt::Formatter& f) const override { return f.write_str("legacy"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const override { return f.write_str("Legacy"); }
  Str description() const override { return "a legacy error"; }
  // Here cause names an error while source keeps its default and stays empty, so the two differ.
  Option<const Error&> cause() const override { return Option<const Error&>(*c); }
  const Error* c;
};

// Over-aligned, so that its block must be freed with its own alignment.
struct alignas(64) Wide final : Error {
  explicit Wide(bool* dropped) : dropped(dropped) {}
  ~Wide() override { *dropped = true; }
  fmt::Result fmt_display(fmt::Formatter& f) const override { return f.write_str("wide"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const override { return f.write_str("Wide"); }
  // Points at a flag outside the object, because the test reads it after the object is gone.
  bool* dropped;
  // Makes the object much larger than a bare Error, so freeing it by the base type's size would
  // show up as a mismatch.
  u8 payload[100];
};

}  // namespace

TEST(ErrorInterface, FormatsThroughTheInterfaceWithTheCallersOptions) {
  Link leaf("leaf", nullptr);
  const Error& e = leaf;
  EXPECT_EQ(text(format("[{:>6}]"_f, e)), "[  leaf]");
  EXPECT_EQ(text(format("{:?}"_f, e)), "Link { name: \"leaf\" }");
  EXPECT_EQ(text(format("{:#?}"_f, e)), "Link {\n    name: \"leaf\",\n}");
}

TEST(ErrorInterface, DefaultsDescribeAndChainThroughSource) {
  Link leaf("leaf", nullptr);
  Link top("top", &leaf);
  EXPECT_EQ(top.description(), Str("description() is deprecated; use Display"));
  EXPECT_EQ(&top.cause().unwrap(), &leaf);  // the default cause is the source
  EXPECT_TRUE(leaf.cause().is_none());

  Legacy legacy(leaf);
  EXPECT_EQ(legacy.description(), Str("a legacy error"));
  EXPECT_TRUE(legacy.source().is_none());
  EXPECT_EQ(&legacy.cause().unwrap(), &leaf);
}

TEST(ErrorInterface, SourceWalksTheChainStartingWithTheErrorItself) {
  Link a("a", nullptr), b("b", &a), c("c", &b);
  Source chain = c.sources();
  std::string seen;
  for (Option<const Error&> cur = chain.next(); cur.is_some(); cur = chain.next())
    seen += text(format("{} "_f, cur.unwrap()));
  EXPECT_EQ(seen, "c b a ");
  EXPECT_TRUE(chain.next().is_none());

  // The Debug form shows the error that the next step will return. Two steps, b and a, use up the
  // chain, so the state is None without a third call.
  Source fresh = b.sources();
  EXPECT_EQ(text(format("{:?}"_f, fresh)), "Source { current: Some(Link { name: \"b\" }) }");
  (void)fresh.next();
  (void)fresh.next();
  EXPECT_EQ(text(format("{:?}"_f, fresh)), "Source { current: None }");
}

TEST(BoxedError, FreesTheObjectWithItsOwnSizeAndAlignment) {
  // Other blocks may be live already, so later counts are compared with this baseline and not with
  // zero.
  usize live = checked_allocator::live().size();
  bool dropped = false;
  {
    BoxedError e = BoxedError::make<Wide>(&dropped);
    EXPECT_EQ(reinterpret_cast<quon::usize>(e.get()) % 64, 0u);
    EXPECT_EQ(text(format("{} {:?}"_f, e, e)), "wide Wide");
    BoxedError moved = std::move(e);
    EXPECT_EQ(e.get(), nullptr);
    BoxedError other = BoxedError::make<Link>(Str("x"), nullptr);
    // The assignment frees the old Link and takes over the Wide. The two emptied boxes own
    // nothing, so just one block above the baseline remains.
    other = std::move(moved);  // frees the Link
    EXPECT_EQ(checked_allocator::live().size(), live + 1);
  }
  EXPECT_TRUE(dropped);
  EXPECT_EQ(checked_allocator::live().size(), live);
  EXPECT_EQ(checked_allocator::mismatches, 0u);
}

TEST(BoxedError, RawRoundTripKeepsTheObject) {
  BoxedError e = BoxedError::make<Link>(Str("raw"), nullptr);
  // The raw pointer now carries the ownership and must go back into a box, as below, or the object
  // would leak.
  Error* raw = std::move(e).into_raw();
  BoxedError back = BoxedError::from_raw(raw);
  EXPECT_EQ(text(format("{}"_f, back)), "raw");
}
