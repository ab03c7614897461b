/*
 * Checks how a path splits into components, walked from the front, from the back and from both
 * ends at once, and how paths are ordered through those components. The helpers forward() and
 * backward() walk a path into a list, and listed() turns a list into the text that the table rows
 * hold. The ordering tests use forward() again as a plain, slow reference for the path comparison.
 * Paths made by views::path only view their text, so the table strings and pool entries must
 * outlive them.
 */
#include "quon/std/path/components.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/path.hpp"
#include "std/path/views.hpp"

using namespace quon::prelude;
using quon::std::ffi::OsStr;
using quon::std::path::Component;
using quon::std::path::Components;
using quon::std::path::Path;
using quon::std::path::Prefix;
using quon::std::path::PrefixComponent;
using quon::std::path::State;

using views::path;
using views::shown;

namespace {

std::vector<Component> forward(Path p) {
  std::vector<Component> out;
  for (Component c : p.components()) out.push_back(c);
  return out;
}
// The list comes out last component first; callers reverse it before comparing it with a forward
// walk.
std::vector<Component> backward(Path p) {
  std::vector<Component> out;
  Components c = p.components();
  for (Option<Component> x = c.next_back(); x.is_some(); x = c.next_back())
    out.push_back(x.unwrap());
  return out;
}
std::string listed(const std::vector<Component>& cs) {
  // The opening bracket makes the size 1, so a size above 1 means that a component was already
  // added and a comma is due.
  std::string out = "[";
  for (const Component& c : cs)
    out += (out.size() > 1 ? ", " : "") + shown(format_args("{:?}"_f, c));
  return out + "]";
}

TEST(Components, SplitAndClassifyFromEitherEnd) {
  struct Case {
    const char* path;
    const char* components;
  } cases[] = {
      {"/tmp//./foo/", R"([RootDir, Normal("tmp"), Normal("foo")])"},
      {"//a", R"([RootDir, Normal("a")])"},
      {"./a", R"([CurDir, Normal("a")])"},
      {"a/.", R"([Normal("a")])"},
      {".", "[CurDir]"},
      {"./", "[CurDir]"},
      {"/.", "[RootDir]"},
      {"/", "[RootDir]"},
      {"", "[]"},
      {"../..", "[ParentDir, ParentDir]"},
      {"a/../b", R"([Normal("a"), ParentDir, Normal("b")])"},
      {".a/./b", R"([Normal(".a"), Normal("b")])"},
      {"a/./.", R"([Normal("a")])"},
      {"..a/...", R"([Normal("..a"), Normal("...")])"},
      {"a\xFF/b", R"([Normal("a\xFF"), Normal("b")])"},
      {"/long_component_name/another.one//./x.tar.gz/",
       R"([RootDir, Normal("long_component_name"), Normal("another.one"), Normal("x.tar.gz")])"},
  };
  // A "." counts only at the very start of a relative path: "./a" keeps CurDir, while "a/./."
  // gives just Normal("a"). Repeated and trailing separators add nothing.
  for (const Case& c : cases) {
    std::vector<Component> fwd = forward(path(c.path));
    EXPECT_EQ(listed(fwd), c.components) << c.path;
    std::vector<Component> back = backward(path(c.path));
    EXPECT_EQ(listed(std::vector<Component>(back.rbegin(), back.rend())), c.components) << c.path;
  }
}

TEST(Components, MixedEndsNeverYieldTwice) {
  // Four components are taken alternately: RootDir, c, a, b. Then the two ends have met, and both
  // must report None.
  Components c = Path("/a/b/c").components();
  EXPECT_EQ(shown(format_args("{:?}"_f, c.next())), "Some(RootDir)");
  EXPECT_EQ(shown(format_args("{:?}"_f, c.next_back())), R"(Some(Normal("c")))");
  EXPECT_EQ(shown(format_args("{:?}"_f, c.next())), R"(Some(Normal("a")))");
  EXPECT_EQ(shown(format_args("{:?}"_f, c.next_back())), R"(Some(Normal("b")))");
  EXPECT_TRUE(c.next().is_none());
  EXPECT_TRUE(c.next_back().is_none());

  // Every split point of every path: the two halves make the whole.
  for (const char* p : {"/tmp//./foo/", "./a/b", "a", ".", "/", "../x/..", "//a//"}) {
    std::vector<Component> all = forward(path(p));
    // The bound is inclusive: split 0 takes everything from the back, and split all.size() leaves
    // nothing for it.
    for (usize split = 0; split <= all.size(); ++split) {
      Components it = path(p).components();
      std::vector<Component> got;
      for (usize i = 0; i < split; ++i) got.push_back(it.next().unwrap());
      std::vector<Component> tail;
      for (Option<Component> x = it.next_back(); x.is_some(); x = it.next_back())
        tail.push_back(x.unwrap());
      // The tail was gathered last to first, so it goes in reversed to restore path order.
      got.insert(got.end(), tail.rbegin(), tail.rend());
      EXPECT_EQ(listed(got), listed(all)) << p << " split at " << split;
    }
  }
}

TEST(Components, AsPathTrimsOnlyTheEndsAlreadyWalked) {
  struct Case {
    const char* path;
    int front, back;  // steps taken from each end
    const char* rest;
  } cases[] = {
      {"./a/", 0, 0, "./a"},
      {"/tmp//./foo/", 0, 0, "/tmp//./foo"},
      {"/tmp//./foo/", 1, 0, "tmp//./foo"},
      {"/tmp//./foo/", 1, 1, "tmp"},
      {"/tmp//./foo/", 0, 1, "/tmp"},
      {"a/b", 2, 0, ""},
      {"", 0, 0, ""},
      {"//", 0, 0, "/"},
  };
  // With one step from each end of "/tmp//./foo/", RootDir and foo are gone and the separators
  // beside them go too, leaving "tmp". With no steps, the "//./" in the middle stays as written.
  for (const Case& c : cases) {
    Components it = path(c.path).components();
    for (int i = 0; i < c.front; ++i) (void)it.next();
    for (int i = 0; i < c.back; ++i) (void)it.next_back();
    // The debug texts are compared because path equality works on components and would accept
    // "/tmp/foo" for "/tmp//./foo".
    EXPECT_EQ(shown(format_args("{:?}"_f, it.as_path())),
              shown(format_args("{:?}"_f, path(c.rest))))
        << c.path;
  }
  EXPECT_TRUE(Path("/x").components().has_root());
  EXPECT_FALSE(Path("x/").components().has_root());
}

TEST(Components, DebugForms) {
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("/tmp").components())),
            R"(Components([RootDir, Normal("tmp")]))");
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("/tmp").iter())), R"(Iter(["/", "tmp"]))");
  EXPECT_EQ(shown(format_args("{:#?}"_f, Path("a").components())),
            "Components(\n    [\n        Normal(\n            \"a\",\n        ),\n    ],\n)");
  // The step taken removes CurDir, and the debug form then lists only what is still to come.
  Components partly = Path("./a/b").components();
  (void)partly.next();
  EXPECT_EQ(shown(format_args("{:?}"_f, partly)), R"(Components([Normal("a"), Normal("b")]))");

  EXPECT_EQ(shown(format_args("{:?}"_f, Component::parent_dir())), "ParentDir");
  EXPECT_EQ(shown(format_args("{:?}"_f, Component::cur_dir())), "CurDir");
  // The raw text is the prefix as spelled, \\s\h, and the parsed form holds the server and share
  // apart; debug output escapes the backslashes again.
  PrefixComponent unc(OsStr("\\\\s\\h"), Prefix::unc(OsStr("s"), OsStr("h")));
  EXPECT_EQ(shown(format_args("{:?}"_f, Component::prefix(unc))),
            R"(Prefix(PrefixComponent { raw: "\\\\s\\h", parsed: UNC("s", "h") }))");
  // The drive letter prints as its byte value, and 'C' is 67.
  EXPECT_EQ(shown(format_args("{:?}"_f, Prefix::verbatim_disk('C'))), "VerbatimDisk(67)");
  EXPECT_EQ(shown(format_args("{:?} {:?} {:?} {:?}"_f, State::Prefix, State::StartDir, State::Body,
                              State::Done)),
            "Prefix StartDir Body Done");
}

TEST(Components, TextsAndPrefixProperties) {
  std::vector<std::string> texts;
  // The text iterator follows the same rules as components: the inner "." vanishes, ".." stays,
  // and the root gives "/".
  for (OsStr s : Path("/a/./../b/").iter())
    texts.emplace_back(reinterpret_cast<const char*>(s.as_bytes().as_ptr()), s.len());
  EXPECT_EQ(texts, (std::vector<std::string>{"/", "a", "..", "b"}));

  EXPECT_EQ(quon::std::path::MAIN_SEPARATOR_STR, Str("/"));
  EXPECT_TRUE(quon::std::path::is_separator(quon::std::path::MAIN_SEPARATOR));
  EXPECT_FALSE(quon::std::path::is_separator(Char(U'\\')));

  EXPECT_TRUE(Prefix::verbatim(OsStr("x")).is_verbatim());
  EXPECT_TRUE(Prefix::verbatim_unc(OsStr("s"), OsStr("h")).is_verbatim());
  EXPECT_FALSE(Prefix::device_ns(OsStr("x")).is_verbatim());
  // A device prefix implies a root by itself, whereas "C:" alone does not.
  EXPECT_TRUE(Prefix::device_ns(OsStr("x")).has_implicit_root());
  EXPECT_FALSE(Prefix::disk('C').has_implicit_root());
  // Prefix components compare by meaning, not spelling.
  EXPECT_EQ(PrefixComponent(OsStr("c:"), Prefix::disk('C')),
            PrefixComponent(OsStr("C:"), Prefix::disk('C')));
  // A prefix sorts before the root, which is the first step of the order of component kinds.
  EXPECT_LT(Component::prefix(PrefixComponent(OsStr("c:"), Prefix::disk('C'))),
            Component::root_dir());
}

TEST(Components, OrderingExamples) {
  EXPECT_LT(Path("a/b"), Path("a/c"));
  EXPECT_LT(Path("a"), Path("a/b"));
  EXPECT_GT(Path("a.b"), Path("a/b"));  // components, not bytes: "a.b" > "a"
  EXPECT_LT(Path("/a"), Path("a"));
  // The kinds rank root, ".", "..", then normal names, whatever their bytes; so "/" < "." < ".."
  // and "a/.." < "a/b".
  EXPECT_LT(Path("/"), Path("."));
  EXPECT_LT(Path("."), Path(".."));
  EXPECT_LT(Path("a/.."), Path("a/b"));
  EXPECT_TRUE((Path("a//b/") <=> Path("a/./b")) == 0);
  EXPECT_EQ(Path("a/b"), Path("a//b"));
  EXPECT_EQ(Path("a/./b"), Path("a/b/"));
  // A leading "./" is a component of its own, so it makes the paths differ, unlike the inner "."
  // above.
  EXPECT_NE(Path("./a"), Path("a"));
  EXPECT_NE(Path("/a"), Path("a"));
}

// Reference: the component lists compared plainly, from fresh iterators.
int reference_compare(Path a, Path b) {
  std::vector<Component> x = forward(a), y = forward(b);
  // The first differing component decides; if one list is a prefix of the other, the shorter path
  // comes first, as with "a" and "a/b".
  for (usize i = 0; i < x.size() && i < y.size(); ++i) {
    auto c = x[i] <=> y[i];
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}
// Plain numbers can be negated, which the check of swapped arguments relies on.
int sign(std::weak_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

TEST(Components, OrderingAgreesWithEqualityAndReference) {
  // The fixed seed gives the same paths on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // The separator is listed twice and so is drawn two times in five, which makes runs such as "//"
  // and "/./" common.
  const char alphabet[] = {'a', 'b', '.', '/', '/'};
  auto random_path = [&] {
    std::string s;
    usize n = rng() % 25;  // past eight bytes, which are searched a word at a time
    for (usize i = 0; i < n; ++i) s += alphabet[rng() % sizeof alphabet];
    return s;
  };
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) pool.push_back(random_path());
  // 300 by 300 gives 90,000 ordered pairs, among them each path against itself.
  for (const std::string& a : pool) {
    for (const std::string& b : pool) {
      int c = sign(path(a) <=> path(b));
      ASSERT_EQ(c, reference_compare(path(a), path(b))) << a << " vs " << b;
      ASSERT_EQ(c == 0, path(a) == path(b)) << a << " vs " << b;
      // Swapping the arguments must flip the sign, and a tie must stay a tie.
      ASSERT_EQ(c, -sign(path(b) <=> path(a))) << a << " vs " << b;
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string &a = pool[rng() % pool.size()], &b = pool[rng() % pool.size()],
                      &c = pool[rng() % pool.size()];
    // Transitivity says something only where a <= b and b <= c already hold; other triples are
    // passed over.
    if (path(a) <= path(b) && path(b) <= path(c)) {
      ASSERT_TRUE(path(a) <= path(c)) << a << " " << b << " " << c;
    }
  }
}

TEST(Components, OrderingOfLongSharedPrefixes) {
  // The shortcut past shared bytes must stop at the component boundary.
  std::string base = "/usr/share/doc/" + std::string(40, 'x');
  // The shared bytes run on through "/a", into the middle of a component. A byte comparison would
  // then put '.' before '/' and call the first path smaller, but the component "a.b" is greater
  // than "a".
  EXPECT_GT(path(base + "/a.b"), path(base + "/a/b"));
  EXPECT_GT(path(base + "a"), path(base + "/a"));
  // Here the bytes part right after the base, yet the remaining components are the same.
  EXPECT_EQ(path(base + "//a/"), path(base + "/./a"));
  EXPECT_LT(path(base + "/a"), path(base + "/a/"
                                           "b"));
}

}  // namespace
