/*
 * Tests the process environment, the program arguments, the working directory, the home, temporary
 * and executable paths, and the splitting and joining of search paths. Results are mostly checked
 * against a second source for the same state: getenv and environ, /proc/self/cmdline,
 * /proc/self/exe and the password database. Small helpers turn values into std::string, so that a
 * comparison covers the exact bytes or the exact Debug text. The environment and the working
 * directory belong to the whole process, so tests that change them put back or remove what they
 * touched.
 */
#include "quon/std/env.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "panics_caught.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::ffi::OsStr;
using quon::std::ffi::OsString;
using quon::std::path::Path;
using quon::std::path::PathBuf;
namespace env = quon::std::env;
using panics_caught::panic_message;

namespace {

std::string shown(quon::core::fmt::Arguments args) {
  String s = format(args);
  return std::string(s.as_str().as_chars(), s.len());
}
// Copies by pointer and length, so NUL bytes and bytes that are not UTF-8 reach the comparison
// unchanged.
std::string text(OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.as_bytes().as_ptr()), s.len());
}
// The result is a view into `s` and must not outlive it. A temporary string is fine as a call
// argument, since it lives to the end of the full expression.
OsStr os(const std::string& s) {
  return OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}

// Adds nothing to Quiet; it gives the environment tests a suite name of their own.
class Env : public panics_caught::Quiet {};

TEST(EnvErrors, DisplayAndDebug) {
  env::VarError missing = env::VarError::not_present();
  EXPECT_EQ(shown(format_args("{}|{:?}"_f, missing, missing)),
            "environment variable not found|NotPresent");
  // The byte 0xFF never occurs in UTF-8, so this value cannot be text. Both outputs must show it
  // escaped, not replaced or dropped.
  env::VarError bad =
      env::VarError::not_unicode(OsString::from(quon::std::path::Path("a\xFF").as_os_str()));
  EXPECT_EQ(shown(format_args("{}"_f, bad)),
            R"(environment variable was not valid unicode: "a\xFF")");
  EXPECT_EQ(shown(format_args("{:?}"_f, bad)), R"(NotUnicode("a\xFF"))");
  EXPECT_EQ(bad.description(), Str("environment variable was not valid unicode"));

  env::JoinPathsError join;
  EXPECT_EQ(shown(format_args("{}"_f, join)), "path segment contains separator `:`");
  EXPECT_EQ(shown(format_args("{:?}"_f, join)), "JoinPathsError { inner: JoinPathsError }");
  EXPECT_EQ(join.description(), Str("path segment contains separator `:`"));
}

TEST_F(Env, SetReadAndRemove) {
  env::set_var("QUON_ENV_TEST", "first");
  EXPECT_EQ(shown(format_args("{:?}"_f, env::var_os("QUON_ENV_TEST"))), R"(Some("first"))");
  // Asking the C library shows that the value reached the real process environment and not just a
  // store that `var_os` reads.
  EXPECT_STREQ(::getenv("QUON_ENV_TEST"), "first");
  env::set_var("QUON_ENV_TEST", "");
  // An empty value still counts as set: Ok(""), not the NotPresent that follows removal.
  EXPECT_EQ(shown(format_args("{:?}"_f, env::var("QUON_ENV_TEST"))), R"(Ok(""))");
  env::set_var("QUON_ENV_TEST", "\xFF");
  // `var` promises text, so it fails here, but the error carries the raw bytes and the value is
  // not lost.
  EXPECT_EQ(shown(format_args("{:?}"_f, env::var("QUON_ENV_TEST"))), R"(Err(NotUnicode("\xFF")))");
  env::remove_var("QUON_ENV_TEST");
  EXPECT_EQ(shown(format_args("{:?}"_f, env::var("QUON_ENV_TEST"))), "Err(NotPresent)");
  EXPECT_TRUE(env::var_os("QUON_ENV_TEST").is_none());
  env::remove_var("QUON_ENV_TEST");  // removing what is not there is no error
}

TEST_F(Env, KeysThatNameNoVariable) {
  ::setenv("QUON_K", "x=y", 1);
  ::setenv("QUON_K=x", "z", 1);  // refused by the C library; QUON_K stays
  // The length 3 is given by hand, because a C string would end at the NUL and leave the valid key
  // "a".
  OsStr nul_key =
      OsStr::from_bytes(Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>("a\0b"), 3));
  // A lookup answers None for a key that cannot name a variable, while `set_var` and `remove_var`
  // below panic on the same key.
  EXPECT_TRUE(env::var_os(nul_key).is_none());
  EXPECT_TRUE(env::var_os("").is_none());
  EXPECT_TRUE(env::var_os("QUON_K=x").is_none());  // would match "QUON_K=x=y" otherwise
  EXPECT_EQ(shown(format_args("{:?}"_f, env::var_os("QUON_K"))), R"(Some("x=y"))");

  // The message shows key and value in their Debug form inside backticks, which is why the quotes
  // appear and the NUL reads as \0.
  EXPECT_EQ(panic_message([&] { env::set_var(nul_key, "v"); }),
            "failed to set environment variable `\"a\\0b\"` to `\"v\"`: file name contained an "
            "unexpected NUL byte");
  EXPECT_EQ(panic_message([&] { env::set_var("K", nul_key); }),
            "failed to set environment variable `\"K\"` to `\"a\\0b\"`: file name contained an "
            "unexpected NUL byte");
  // The empty key, and the key with '=' after it, contain no NUL. They fail with EINVAL, which is
  // 22 on Linux, instead of the NUL message.
  EXPECT_EQ(panic_message([] { env::set_var("", "v"); }),
            "failed to set environment variable `\"\"` to `\"v\"`: Invalid argument (os error 22)");
  EXPECT_EQ(
      panic_message([] { env::set_var("A=B", "v"); }),
      "failed to set environment variable `\"A=B\"` to `\"v\"`: Invalid argument (os error 22)");
  EXPECT_EQ(panic_message([&] { env::remove_var(nul_key); }),
            "failed to remove environment variable `\"a\\0b\"`: file name contained an unexpected "
            "NUL byte");
  EXPECT_EQ(panic_message([] { env::remove_var("A=B"); }),
            "failed to remove environment variable `\"A=B\"`: Invalid argument (os error 22)");
  ::unsetenv("QUON_K");
}

TEST_F(Env, LongKeysBehaveAlikeAndShortOnesDoNotAllocate) {
  (void)env::var_os("HOME");  // the lock is made on first use
  // The lengths sit on both sides of the limit for working without the heap: a 383-byte key takes
  // 384 bytes with its closing NUL, and a 384-byte key takes 385.
  for (usize len : {383u, 384u, 500u}) {
    std::string key(len, 'K');
    std::string value(len, 'v');
    // Reset only after key and value are built, so that the counts cover just the three calls
    // below.
    test_allocator::reset();
    EXPECT_TRUE(env::var_os(os(key)).is_none()) << len;
    // Key and value have the same length, so both cross the limit in the same round.
    env::set_var(os(key), os(value));
    env::remove_var(os(key));
    if (len < 384) {
      EXPECT_EQ(test_allocator::allocations, 0u) << len;
    } else {
      EXPECT_GT(test_allocator::allocations, 0u) << len;
      // Equal counts show that the long path frees its temporary copies before the calls return.
      EXPECT_EQ(test_allocator::allocations, test_allocator::deallocations) << len;
    }
    // Set once more outside the counted part, to check that long keys and values arrive whole and
    // not cut at the limit.
    env::set_var(os(key), os(value));
    EXPECT_EQ(text(env::var_os(os(key)).unwrap().as_os_str()), value) << len;
    EXPECT_STREQ(::getenv(key.c_str()), value.c_str());
    env::remove_var(os(key));
    EXPECT_EQ(::getenv(key.c_str()), nullptr);
  }
}

TEST_F(Env, ListingIsASnapshot) {
  env::set_var("QUON_LISTED", "1");
  env::VarsOs listing = env::vars_os();
  // Removed after the listing was taken; the listing must go on holding the variable.
  env::remove_var("QUON_LISTED");
  EXPECT_EQ(shown(format_args("{:?}"_f, listing)), "VarOs { .. }");
  usize count = 0;
  bool found = false;
  // Counts the live environment after the removal. With 40 entries left here, the snapshot must
  // hold 41.
  for (char** e = environ; *e != nullptr; ++e) ++count;
  EXPECT_EQ(listing.len(), count + 1);
  for (const auto& [key, value] : listing) {
    if (key == OsStr("QUON_LISTED")) found = value == OsStr("1");
  }
  EXPECT_TRUE(found);

  EXPECT_EQ(shown(format_args("{:?}"_f, env::vars())), "Vars { .. }");
  ::setenv("QUON_NOT_TEXT", "\xFF", 1);
  // `vars` hands out text, so the walk has to panic on reaching the value that is not UTF-8. The
  // message quotes that value.
  std::string message = panic_message([] {
    for (const auto& pair : env::vars()) (void)pair;
  });
  EXPECT_EQ(message, R"(called `Result::unwrap()` on an `Err` value: "\xFF")");
  ::unsetenv("QUON_NOT_TEXT");
  // With QUON_NOT_TEXT gone the environment is back to the `count` entries counted above, and each
  // of them must come out as a pair with a key.
  usize text_pairs = 0;
  for (const auto& [key, value] : env::vars()) text_pairs += key.len() != 0;
  EXPECT_EQ(text_pairs, count);
}

// The kernel ends each argument with a NUL, so splitting at NUL keeps empty arguments and adds
// none at the end: "a\0\0b\0" gives "a", "" and "b".
std::vector<std::string> proc_cmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::stringstream ss(all);
  for (std::string item; std::getline(ss, item, '\0');) out.push_back(item);
  return out;
}

TEST(Args, AreTheProgramsOwn) {
  // GoogleTest removes the flags it reads from argv; the kernel's copy
  // still has them.
  std::vector<std::string> expected;
  for (const std::string& a : proc_cmdline()) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; an argument with "--gtest_" further in is kept.
    if (a.rfind("--gtest_", 0) != 0) expected.push_back(a);
  }
  std::vector<std::string> got;
  for (const String& a : env::args()) got.emplace_back(a.as_str().as_chars(), a.len());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got, expected);

  // The list as Debug should print it: each argument quoted, with ", " before every one but the
  // first.
  std::string listed;
  for (const std::string& a : expected)
    listed += (listed.empty() ? "" : ", ") + shown(format_args("{:?}"_f, os(a)));
  env::ArgsOs both = env::args_os();
  EXPECT_EQ(shown(format_args("{:?}"_f, both)), "ArgsOs { inner: [" + listed + "] }");
  EXPECT_EQ(shown(format_args("{:?}"_f, env::args())), "Args { inner: [" + listed + "] }");
  EXPECT_EQ(both.len(), got.size());
  // Takes from the back first, then from the front, to show that both ends draw on the same
  // remaining arguments.
  EXPECT_EQ(text(both.next_back().unwrap().as_os_str()), got.back());
  // With a single argument `next_back` has already taken it, and unwrapping `next` would panic.
  if (got.size() > 1) EXPECT_EQ(text(both.next().unwrap().as_os_str()), got.front());
  // Three arguments leave 1 after the two calls, and one argument leaves 0. The condition also
  // keeps 1 - 2 from wrapping round in unsigned arithmetic.
  EXPECT_EQ(both.len(), got.size() > 1 ? got.size() - 2 : 0);
}

// Runs the test with its current directory restored afterwards.
class Cwd : public panics_caught::Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    // Holds the starting directory as a descriptor, so the way back does not depend on its path.
    home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(home_, 0);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quon_env_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // rmdir removes only an empty directory and its result is ignored. A test must therefore clear
  // what it made below `dir_`, but may already have removed `dir_` itself.
  void TearDown() override {
    // Goes back before the directory is removed, so that the next test does not start in a place
    // that no longer exists.
    ASSERT_EQ(::fchdir(home_), 0);
    ::close(home_);
    ::rmdir(dir_.c_str());
    Quiet::TearDown();
  }
  int home_ = -1;
  std::string dir_;
};

TEST_F(Cwd, CurrentDirFollowsChanges) {
  ASSERT_TRUE(env::set_current_dir(os(dir_)).is_ok());
  EXPECT_EQ(text(env::current_dir().unwrap().as_os_str()), dir_);
  auto missing = env::set_current_dir("/nonexistent/quon");
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.unwrap_err().kind(), quon::std::io::ErrorKind::NotFound);
  // Cut at the NUL, this path would be "/" and the change would succeed. The whole path must be
  // refused instead.
  auto nul = env::set_current_dir(
      OsStr::from_bytes(Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>("/\0"), 2)));
  EXPECT_EQ(shown(format_args("{}"_f, nul.unwrap_err())),
            "file name contained an unexpected NUL byte");
  // Neither failed change may have moved the process.
  EXPECT_EQ(text(env::current_dir().unwrap().as_os_str()), dir_);
}

TEST_F(Cwd, LongPathsBehaveAlikeAndShortOnesDoNotAllocate) {
  (void)env::var_os("HOME");  // the environment lock is made on first use
  for (usize len : {383u, 384u, 500u}) {
    // The directory spelt with "/." and "/" to exactly `len` bytes.
    std::string spelt = dir_;
    while (spelt.size() + 2 <= len) spelt += "/.";
    // `dir_` has 20 bytes. For 383, adding "/." 181 times gives 382 and this slash makes 383; 384
    // and 500 are reached with "/." alone.
    if (spelt.size() < len) spelt += "/";
    ASSERT_EQ(spelt.size(), len);
    test_allocator::reset();
    auto changed = env::set_current_dir(os(spelt));
    // Read straight after the call, before the checks and `current_dir` can add allocations of
    // their own.
    usize allocations = test_allocator::allocations;
    ASSERT_TRUE(changed.is_ok()) << len;
    EXPECT_EQ(allocations == 0, len < 384) << len;
    // The answer is the plain path of the directory, not the padded spelling that was passed in.
    EXPECT_EQ(text(env::current_dir().unwrap().as_os_str()), dir_) << len;
    // Without going back, the next round would already stand in `dir_`, and a change that did
    // nothing would pass.
    ASSERT_EQ(::fchdir(home_), 0);
  }
}

TEST_F(Cwd, DeeperThanPathMax) {
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const std::string part(200, 'd');
  std::string expected = dir_;
  int depth = 0;
  // Each level adds 201 bytes to the 20 of `dir_`: 20 levels make 4040 and the 21st makes 4241,
  // past the 4096 of PATH_MAX on Linux. The steps are relative, because a path that long could not
  // be passed to a system call.
  for (; expected.size() <= 4200; ++depth) {
    ASSERT_EQ(::mkdir(part.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(part.c_str()), 0);
    expected += "/" + part;
  }
  auto here = env::current_dir();
  ASSERT_TRUE(here.is_ok());
  EXPECT_EQ(text(here.unwrap().as_os_str()), expected);
  // Climbs out one level at a time and removes the innermost directory first, since rmdir needs it
  // empty. This also leaves `dir_` empty for TearDown.
  for (; depth > 0; --depth) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(part.c_str()), 0);
  }
}

TEST_F(Cwd, RemovedDirectoryIsNotFound) {
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  // Linux lets a process remove the directory it stands in. The process stays there, but the place
  // no longer has a path to report.
  ASSERT_EQ(::rmdir(dir_.c_str()), 0);
  auto here = env::current_dir();
  ASSERT_TRUE(here.is_err());
  EXPECT_EQ(here.unwrap_err().kind(), quon::std::io::ErrorKind::NotFound);
}

TEST_F(Env, HomeAndTemporaryDirectories) {
  const char* saved_tmp = ::getenv("TMPDIR");
  // Copied, because the pointer from getenv may no longer hold after the environment changes. From
  // here on `saved_tmp` only tells whether the variable was set.
  std::string tmp = saved_tmp ? saved_tmp : "";
  ::unsetenv("TMPDIR");
  EXPECT_EQ(text(env::temp_dir().as_os_str()), "/tmp");
  ::setenv("TMPDIR", "/var/tmp/x", 1);
  EXPECT_EQ(text(env::temp_dir().as_os_str()), "/var/tmp/x");
  if (saved_tmp)
    ::setenv("TMPDIR", tmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");

  const char* saved_home = ::getenv("HOME");
  std::string home = saved_home ? saved_home : "";
  ::setenv("HOME", "", 1);
  // An empty HOME still counts as set and is returned as it is; the password database is not
  // asked.
  EXPECT_EQ(shown(format_args("{:?}"_f, env::home_dir())), R"(Some(""))");
  ::unsetenv("HOME");
  struct passwd* pw = ::getpwuid(::getuid());
  // A user id may have no entry in the password database, as in some containers; then there is
  // nothing to compare with.
  if (pw != nullptr) {
    EXPECT_EQ(text(env::home_dir().unwrap().as_os_str()), pw->pw_dir);
  }
  // No else branch is needed: HOME is unset at this point, which is how it was found.
  if (saved_home) ::setenv("HOME", home.c_str(), 1);
}

TEST(CurrentExe, IsTheProgramStarted) {
  auto exe = env::current_exe();
  ASSERT_TRUE(exe.is_ok());
  // Both paths are resolved before they are compared, so a symbolic link in either does not
  // matter. With a null buffer realpath allocates its result, hence the two calls to free.
  char* resolved = ::realpath(text(exe.unwrap().as_os_str()).c_str(), nullptr);
  char* expected = ::realpath("/proc/self/exe", nullptr);
  ASSERT_NE(resolved, nullptr);
  EXPECT_STREQ(resolved, expected);
  ::free(resolved);
  ::free(expected);
}

// Gathers the pieces as byte strings. `value` outlives the loop, so the view handed to
// `split_paths` stays valid.
std::vector<std::string> split(const std::string& value) {
  std::vector<std::string> out;
  for (const PathBuf& p : env::split_paths(os(value))) out.push_back(text(p.as_os_str()));
  return out;
}

TEST(SearchPaths, SplitAndJoin) {
  // Empty pieces are kept, and n separators always give n + 1 pieces: none in "" gives one empty
  // piece, one in ":" gives two.
  EXPECT_EQ(split("a::b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split(":"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(split("/bin:/usr/bin"), (std::vector<std::string>{"/bin", "/usr/bin"}));
  EXPECT_EQ(shown(format_args("{:?}"_f, env::split_paths("a"))), "SplitPaths { .. }");

  // A piece holding ':' would come back as two when split, so joining has to fail.
  auto bad = env::join_paths({Path("a"), Path("b:c")});
  EXPECT_EQ(shown(format_args("{:?}"_f, bad)), "Err(JoinPathsError { inner: JoinPathsError })");
  EXPECT_EQ(shown(format_args("{:?}"_f, env::join_paths({Path("a"), Path(""), Path("b")}))),
            R"(Ok("a::b"))");
  std::vector<OsString> none;
  // No pieces and one empty piece both join to "", which splits into one empty piece. An empty
  // list therefore does not survive the round trip, and the random lists below have at least one
  // piece.
  EXPECT_EQ(shown(format_args("{:?}"_f, env::join_paths(none))), R"(Ok(""))");

  // Joining then splitting gives the pieces back, for any pieces without ':'.
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> pieces(1 + rng() % 5);
    for (std::string& p : pieces) {
      // Pieces have 0 to 3 characters from "ab/". Slashes are included to show that "a//" or "/"
      // comes back unchanged and is not tidied as a path.
      for (usize n = rng() % 4; n > 0; --n) p += "ab/"[rng() % 3];
    }
    // These are views into `pieces`, which must stay unchanged until the join is done.
    std::vector<Path> views;
    for (const std::string& p : pieces) views.push_back(Path(os(p)));
    auto joined = env::join_paths(views);
    ASSERT_TRUE(joined.is_ok());
    EXPECT_EQ(split(text(joined.unwrap().as_os_str())), pieces);
  }
}

}  // namespace
