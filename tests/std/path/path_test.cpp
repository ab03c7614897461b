/*
 * Checks taking paths apart, building them up in a PathBuf, and making them absolute. Table rows
 * hold the expected result either as debug text, which keeps None apart from Some(""), or as raw
 * bytes, because path equality would hide differences in separators. Mutating calls are paired
 * with their copying counterparts, so that push and join, or set_extension and with_extension,
 * must agree. The tests of absolute paths run inside a temporary directory that the InTempDir
 * fixture enters and leaves, since relative input is resolved against the current directory.
 */
#include "quon/std/path/path.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"
#include "quon/std/path.hpp"
#include "std/path/views.hpp"

using namespace quon::prelude;
using quon::std::ffi::OsStr;
using quon::std::ffi::OsString;
using quon::std::path::Path;
using quon::std::path::PathBuf;

using views::bytes;
using views::path;
using views::shown;

namespace {

// The result views the caller's text, which must stay alive as long as the result is used.
OsStr os(const char* s) { return path(s).as_os_str(); }

TEST(Path, ParentAndFileName) {
  struct Case {
    const char* path;
    const char* parent;
    const char* file_name;
  } cases[] = {
      {"/foo/bar", R"(Some("/foo"))", R"(Some("bar"))"},
      {"foo", R"(Some(""))", R"(Some("foo"))"},
      {"/", "None", "None"},
      {"", "None", "None"},
      {"./foo", R"(Some("."))", R"(Some("foo"))"},
      {"foo/../", R"(Some("foo"))", "None"},
      {"foo.txt/.", R"(Some(""))", R"(Some("foo.txt"))"},
      {"foo/bar/", R"(Some("foo"))", R"(Some("bar"))"},
      {".", R"(Some(""))", "None"},
      {"//a//b//", R"(Some("//a"))", R"(Some("b"))"},
  };
  // Trailing separators and "." are skipped before the last component is looked at: "foo.txt/."
  // has the name "foo.txt" and the parent "". A path ending in ".." has a parent but no file name,
  // and a bare root has neither.
  for (const Case& c : cases) {
    EXPECT_EQ(shown(format_args("{:?}"_f, path(c.path).parent())), c.parent) << c.path;
    EXPECT_EQ(shown(format_args("{:?}"_f, path(c.path).file_name())), c.file_name) << c.path;
  }
}

TEST(Path, StemExtensionAndPrefix) {
  struct Case {
    const char* path;
    const char* stem;
    const char* extension;
    const char* prefix;
  } cases[] = {
      {".hidden", R"(Some(".hidden"))", "None", R"(Some(".hidden"))"},
      {"foo.tar.gz", R"(Some("foo.tar"))", R"(Some("gz"))", R"(Some("foo"))"},
      {"foo.", R"(Some("foo"))", R"(Some(""))", R"(Some("foo"))"},
      {".a.b", R"(Some(".a"))", R"(Some("b"))", R"(Some(".a"))"},
      {"..", "None", "None", "None"},
      {"a/..", "None", "None", "None"},
      {"dir/x.rs/", R"(Some("x"))", R"(Some("rs"))", R"(Some("x"))"},
      {"plain", R"(Some("plain"))", "None", R"(Some("plain"))"},
      {"...", R"(Some(".."))", R"(Some(""))", R"(Some("."))"},
      {"/", "None", "None", "None"},
  };
  // The stem ends at the last dot and the prefix at the first one, with a dot at the very start
  // not counting. So "foo.tar.gz" gives "foo.tar", "gz" and "foo", while ".hidden" has no
  // extension. A final dot gives an empty extension, which differs from none.
  for (const Case& c : cases) {
    EXPECT_EQ(shown(format_args("{:?}"_f, path(c.path).file_stem())), c.stem) << c.path;
    EXPECT_EQ(shown(format_args("{:?}"_f, path(c.path).extension())), c.extension) << c.path;
    EXPECT_EQ(shown(format_args("{:?}"_f, path(c.path).file_prefix())), c.prefix) << c.path;
  }
}

TEST(PathBuf, PushPopAndJoin) {
  struct Case {
    const char* base;
    const char* pushed;
    const char* result;
  } cases[] = {
      {"a", "/etc", "/etc"}, {"a/", "b", "a/b"}, {"a", "", "a/"},        {"", "b", "b"},
      {"", "", ""},          {"/", "x", "/x"},   {"a//", "b/", "a//b/"}, {"a", "./b", "a/./b"},
  };
  // A separator is added only when the base is not empty and does not end in one. So "a" plus ""
  // becomes "a/", while "" plus "" stays empty. An absolute argument replaces the base, and
  // nothing is normalized: "a" plus "./b" is "a/./b".
  for (const Case& c : cases) {
    PathBuf b = path(c.base).to_path_buf();
    b.push(path(c.pushed));
    EXPECT_EQ(bytes(b), c.result) << c.base << " + " << c.pushed;

    // `join` reaches the same bytes and the same capacity in one step.
    PathBuf joined = path(c.base).join(path(c.pushed));
    EXPECT_EQ(bytes(joined), c.result);
    // Equal capacity shows that join sizes its block just as a copy followed by a push would.
    EXPECT_EQ(joined.capacity(), b.capacity()) << c.base << " + " << c.pushed;
  }
  std::string long_base(100, 'x');
  // The result needs 100 + 1 + 300 = 401 bytes, so the copy of 100 bytes has to grow, and join
  // must reach the capacity that this growth gives.
  PathBuf stepwise = path(long_base).to_path_buf();
  stepwise.push(path(std::string(300, 'y')));
  EXPECT_EQ(path(long_base).join(path(std::string(300, 'y'))).capacity(), stepwise.capacity());

  // A root has no parent, so pop returns false and leaves the bytes alone; the same holds for a
  // path that is already empty.
  PathBuf root = PathBuf::from(Path("/"));
  EXPECT_FALSE(root.pop());
  EXPECT_EQ(bytes(root), "/");
  PathBuf name = PathBuf::from(Path("foo"));
  EXPECT_TRUE(name.pop());
  EXPECT_EQ(bytes(name), "");
  EXPECT_FALSE(name.pop());
  // One pop removes c with the "/." after it and the doubled separator before it.
  PathBuf deep = PathBuf::from(Path("/a/b//c/."));
  EXPECT_TRUE(deep.pop());
  EXPECT_EQ(bytes(deep), "/a/b");
}

TEST(PathBuf, ArgumentsMayViewTheBufferItself) {
  PathBuf p = PathBuf::from(Path("ab"));
  // Spare capacity would let the push finish without moving the bytes that its argument views, so
  // it is given back first.
  p.shrink_to_fit();
  p.push(p);  // the separator alone would fill the block
  EXPECT_EQ(bytes(p), "ab/ab");
  PathBuf q = PathBuf::from(Path("/x/y"));
  q.push(q.as_path());  // absolute: replaces the bytes it views
  EXPECT_EQ(bytes(q), "/x/y");
  PathBuf r = PathBuf::from(Path("d/name.ext"));
  // The argument views the very bytes that are being replaced, and they must survive the
  // replacement.
  r.set_file_name(r.as_path().file_name().unwrap());
  EXPECT_EQ(bytes(r), "d/name.ext");
  // The stem "name" lies in the same buffer as the extension "ext" that it replaces.
  r.set_extension(r.as_path().file_stem().unwrap());
  EXPECT_EQ(bytes(r), "d/name.name");
}

TEST(PathBuf, SetExtensionAndFileName) {
  struct Ext {
    const char* path;
    const char* extension;
    bool changed;
    const char* result;
  } exts[] = {
      {"foo.txt", "", true, "foo"},
      {"foo/", "md", true, "foo.md"},
      {"/", "x", false, "/"},
      {".hidden", "x", true, ".hidden.x"},
      {"a/b.tar.gz", "zst", true, "a/b.tar.zst"},
      {"", "x", false, ""},
      {"a/..", "x", false, "a/.."},
      {"x.rs//", "o", true, "x.o"},
  };
  // The call returns false and changes nothing when there is no file name, as in "/", "" and
  // "a/..". Otherwise only the last extension is replaced, an empty one also removes the dot, and
  // trailing separators go: "x.rs//" becomes "x.o".
  for (const Ext& c : exts) {
    PathBuf b = path(c.path).to_path_buf();
    EXPECT_EQ(b.set_extension(os(c.extension)), c.changed) << c.path;
    EXPECT_EQ(bytes(b), c.result) << c.path;
    EXPECT_EQ(bytes(path(c.path).with_extension(os(c.extension))), c.result) << c.path;
  }
  struct Name {
    const char* path;
    const char* result;
  } names[] = {{"/", "/name"},
               {"", "name"},
               {"a/..", "a/../name"},
               {"a/b.txt", "a/name"},
               {"a/b/", "a/name"}};
  // An existing file name is replaced, along with separators after it; where there is none, as in
  // "a/..", the new name is appended instead.
  for (const Name& c : names) {
    PathBuf b = path(c.path).to_path_buf();
    b.set_file_name(OsStr("name"));
    EXPECT_EQ(bytes(b), c.result) << c.path;
    EXPECT_EQ(bytes(path(c.path).with_file_name(OsStr("name"))), c.result) << c.path;
  }
}

TEST(Path, PrefixAndSuffixMatchWholeComponents) {
  // The rest starts after the separator, so it is relative and can be joined to another base.
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("/a/b/c").strip_prefix("/a"))), R"(Ok("b/c"))");
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("/a/b").strip_prefix("/a/b/"))), R"(Ok(""))");
  // "ab" merely starts with the letters of "a"; as components they differ, so nothing is stripped.
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("/ab").strip_prefix("/a"))),
            "Err(StripPrefixError(()))");
  // The match ignores how separators and inner "." are spelled, and the rest "c" has lost its
  // trailing separator.
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("a//b/./c/").strip_prefix("a/b"))), R"(Ok("c"))");
  EXPECT_EQ(shown(format_args("{}"_f, Path("a").strip_prefix("b").unwrap_err())),
            "prefix not found");

  EXPECT_TRUE(Path("/etc/passwd").starts_with("/etc"));
  EXPECT_TRUE(Path("/etc/passwd").starts_with("/etc/"));
  EXPECT_FALSE(Path("/etc/passwd").starts_with("/e"));
  EXPECT_FALSE(Path("etc/passwd").starts_with("/etc"));
  EXPECT_TRUE(Path("/etc/passwd").ends_with("passwd"));
  EXPECT_TRUE(Path("/etc/passwd").ends_with("etc//passwd/"));
  EXPECT_FALSE(Path("/etc/passwd").ends_with("wd"));
  // A suffix longer than the path cannot match, although their last components agree.
  EXPECT_FALSE(Path("passwd").ends_with("/etc/passwd"));
  // The empty path has no components, so it is both a prefix and a suffix of any path.
  for (const char* p : {"", "/", "a/b", "./x"}) {
    EXPECT_TRUE(path(p).starts_with(""));
    EXPECT_TRUE(path(p).ends_with(""));
    EXPECT_TRUE(path(p).starts_with(path(p)));
  }
}

TEST(Path, TakingApartAllocatesNothing) {
  const Path a = "/usr/local/share/doc/quon/README.md", b = "/usr/local/share/doc/quon/NEWS";
  // The counter is reset after the paths exist, so it covers just the calls below.
  test_allocator::reset();
  Option<Path> parent = a.parent();
  Option<OsStr> name = a.file_name(), stem = a.file_stem(), prefix = a.file_prefix(),
                ext = a.extension();
  usize components = 0;
  // Adding the bool counts the components with text: the root and six names make 7.
  for (quon::std::path::Component c : a.components()) components += c.as_os_str().len() != 0;
  auto rest = a.strip_prefix("/usr/local");
  // The paths first differ in the last component, where 'R' sorts after 'N'.
  const bool greater = a > b, equal = a == b, ends = a.ends_with("quon/README.md");
  // This is checked before the bytes() calls below, which build strings and may allocate.
  EXPECT_EQ(test_allocator::allocations, 0u);

  EXPECT_EQ(bytes(parent.unwrap()), "/usr/local/share/doc/quon");
  EXPECT_EQ(bytes(name.unwrap()), "README.md");
  EXPECT_EQ(bytes(stem.unwrap()), "README");
  EXPECT_EQ(bytes(prefix.unwrap()), "README");
  EXPECT_EQ(bytes(ext.unwrap()), "md");
  EXPECT_EQ(components, 7u);
  EXPECT_EQ(bytes(rest.unwrap()), "share/doc/quon/README.md");
  EXPECT_TRUE(greater);
  EXPECT_FALSE(equal);
  EXPECT_TRUE(ends);
}

TEST(Path, AncestorsAndQueries) {
  std::vector<std::string> seen;
  // The first item is the path exactly as written, trailing separator included; each later one is
  // the parent of the one before. An absolute path ends at "/", a relative one at "".
  for (Path p : Path("/a/b/").ancestors()) seen.push_back(bytes(p));
  EXPECT_EQ(seen, (std::vector<std::string>{"/a/b/", "/a", "/"}));
  seen.clear();
  for (Path p : Path("a/b").ancestors()) seen.push_back(bytes(p));
  EXPECT_EQ(seen, (std::vector<std::string>{"a/b", "a", ""}));
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("x").ancestors())),
            R"(Ancestors { next: Some("x") })");

  EXPECT_TRUE(Path("/x").is_absolute());
  EXPECT_TRUE(Path("/x").has_root());
  EXPECT_TRUE(Path("x/").is_relative());
  EXPECT_TRUE(Path("").is_relative());
}

TEST(Path, DisplayAndDebug) {
  // The byte 0xFF can never occur in UTF-8. Display replaces it with U+FFFD, the bytes EF BF BD,
  // while debug output keeps its value as an escape; the valid é passes through both.
  Path odd = path("caf\xC3\xA9/\xFF.txt");
  EXPECT_EQ(shown(format_args("{}"_f, odd.display())), "caf\xC3\xA9/\xEF\xBF\xBD.txt");
  EXPECT_EQ(shown(format_args("{:?}"_f, odd)), R"("café/\xFF.txt")");
  EXPECT_EQ(shown(format_args("{:?}"_f, odd.display())), R"("café/\xFF.txt")");
  EXPECT_EQ(shown(format_args("{:?}"_f, odd.to_path_buf())), R"("café/\xFF.txt")");
  // The width applies to the whole text: "a/b" takes three columns, so three spaces come before
  // it.
  EXPECT_EQ(shown(format_args("[{:>6}]"_f, Path("a/b").display())), "[   a/b]");
  EXPECT_EQ(shown(format_args("{:?}"_f, Path("a\"b\n"))), R"("a\"b\n")");
}

TEST(PathBuf, ConversionsKeepTheBuffer) {
  String text = String::from("/srv/data");
  // The address is noted before the moves, so an equal address later proves that the bytes were
  // handed on and not copied.
  const u8* block = text.as_bytes().as_ptr();
  PathBuf b = PathBuf::from(std::move(text));
  EXPECT_EQ(b.as_path().as_bytes().as_ptr(), block);
  OsString back = std::move(b).into_os_string();
  EXPECT_EQ(back.as_bytes().as_ptr(), block);

  auto boxed = PathBuf::from(Path("a/b")).into_boxed_path();
  const u8* boxed_block = boxed.as_path().as_bytes().as_ptr();
  PathBuf again = std::move(boxed).into_path_buf();
  EXPECT_EQ(again.as_path().as_bytes().as_ptr(), boxed_block);
  // The box holds exactly the three bytes of "a/b", and turning it back into a buffer adds no
  // room.
  EXPECT_EQ(again.capacity(), 3u);
  EXPECT_EQ(PathBuf::from(Path("a//b")), Path("a/b"));
  EXPECT_EQ(Path("a/b").to_path_buf().capacity(), 3u);
}

// A fresh directory to work in, removed afterwards; restores the current
// directory.
class InTempDir : public ::testing::Test {
 protected:
  // The old directory is saved before anything changes, because TearDown needs it to get back. The
  // assertions are fatal, so a test body does not run in the wrong place.
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    saved_ = here;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/quon_path_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  // The process leaves the directory before removing it. The result of rmdir is ignored, as one
  // test removes the directory itself.
  void TearDown() override {
    ASSERT_EQ(::chdir(saved_.c_str()), 0);
    ::rmdir(dir_.c_str());
  }
  std::string saved_, dir_;
};

TEST_F(InTempDir, AbsoluteIsLexical) {
  struct Case {
    const char* path;
    std::string absolute;
  } cases[] = {
      {"//a/b", "//a/b"},
      {"///a", "/a"},
      {"./a", dir_ + "/a"},
      {"a/", dir_ + "/a/"},
      {"a/./b/", dir_ + "/a/b/"},
      {".", dir_},
      {"./", dir_ + "/"},
      {"../x/..", dir_ + "/../x/.."},
      {"/", "/"},
      {"//", "//"},
      {"/a//b/./", "/a/b/"},
  };
  // Exactly two leading slashes are kept, but three or more become one. Inner "." and doubled
  // separators are dropped and a trailing separator stays. ".." is kept too, since removing it
  // could change the meaning where a symbolic link is involved.
  for (const Case& c : cases) {
    auto r = quon::std::path::absolute(path(c.path));
    ASSERT_TRUE(r.is_ok()) << c.path;
    EXPECT_EQ(bytes(r.unwrap()), c.absolute) << c.path;
  }
  auto empty = quon::std::path::absolute(Path(""));
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(shown(format_args("{}"_f, empty.unwrap_err())), "cannot make an empty path absolute");
  EXPECT_EQ(empty.unwrap_err().kind(), quon::std::io::ErrorKind::InvalidInput);
}

TEST_F(InTempDir, AbsoluteReportsARemovedDirectory) {
  // With its directory gone the process has no current path to ask for, so a relative path fails,
  // while "/a" never needs it.
  ASSERT_EQ(::rmdir(dir_.c_str()), 0);
  auto r = quon::std::path::absolute(Path("a"));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.unwrap_err().kind(), quon::std::io::ErrorKind::NotFound);
  EXPECT_TRUE(quon::std::path::absolute(Path("/a")).is_ok());
}

}  // namespace
