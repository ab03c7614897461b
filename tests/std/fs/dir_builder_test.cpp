// test-labels: concurrency
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {

TEST(DirBuilder, CreatesOneOrAllAndSaysSoInDebug) {
  TempDir t;
  fs::DirBuilder b;
  // Debug prints the mode in decimal: 511 is 0777, and 488 further down is 0750.
  EXPECT_EQ(debug(b), "DirBuilder { inner: DirBuilder { mode: 511 }, recursive: false }");
  EXPECT_EQ(b.create(os(t / "a/b")).unwrap_err().kind(), io::ErrorKind::NotFound);
  // The setters change `b` itself, so the later calls on it are recursive too.
  b.recursive(true).mode(0750);
  EXPECT_EQ(debug(b), "DirBuilder { inner: DirBuilder { mode: 488 }, recursive: true }");
  ASSERT_TRUE(b.create(os(t / "a/b/c")).is_ok());
  struct stat st;
  for (const char* d : {"a", "a/b", "a/b/c"}) {
    ASSERT_EQ(stat((t / d).c_str(), &st), 0) << d;
    // The mode applies to each level that was made, not just the last. The usual umask 022 takes
    // no bits from 0750.
    EXPECT_EQ(st.st_mode & 0777, 0750u) << d;
  }
  EXPECT_TRUE(b.create(os(t / "a/b/c")).is_ok());  // exists already
  // Without `recursive` an existing directory is an error, where the recursive builder above
  // accepted it.
  EXPECT_TRUE(fs::DirBuilder().create(os(t / "a/b/c")).unwrap_err().kind() ==
              io::ErrorKind::AlreadyExists);
}

TEST(CreateDirAll, EdgeCases) {
  TempDir t;
  // For the empty path, the root and an existing directory there is nothing to make, and that
  // counts as success.
  EXPECT_TRUE(fs::create_dir_all(os("")).is_ok());
  EXPECT_TRUE(fs::create_dir_all(os("/")).is_ok());
  EXPECT_TRUE(fs::create_dir_all(os(t.root())).is_ok());
  ASSERT_TRUE(fs::create_dir_all(os(t / "x/./y//z/")).is_ok());
  EXPECT_TRUE(exists(t / "x/y/z"));
  spit(t / "file", "");
  // Only an existing directory is accepted; a plain file of that name still gives EEXIST.
  EXPECT_EQ(code(fs::create_dir_all(os(t / "file")).unwrap_err()), EEXIST);
  EXPECT_EQ(code(fs::create_dir_all(os(t / "file/below")).unwrap_err()), ENOTDIR);
  // A relative path is made below the working directory.
  ASSERT_EQ(chdir(t.root().c_str()), 0);
  EXPECT_TRUE(fs::create_dir_all(os("rel/one")).is_ok());
  EXPECT_TRUE(exists(t / "rel/one"));
  // Steps out of the temporary directory, so that the process is not left standing in it after the
  // test.
  ASSERT_EQ(chdir("/"), 0);
}

TEST(CreateDirAll, RacingCreatorsAllSucceed) {
  TempDir t;
  for (int round = 0; round < 20; ++round) {
    // A new top directory in each round makes all six levels missing, so the threads can collide
    // on every one. Whoever loses must treat the directory made by another thread as success.
    const std::string deep = t / ("r" + std::to_string(round) + "/a/b/c/d/e");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] { failures += fs::create_dir_all(os(deep)).is_err(); });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(exists(deep));
  }
}

}  // namespace
