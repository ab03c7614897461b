// test-labels: concurrency
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {

// Builds root with width subdirectories, each holding an empty directory and width files: width 4
// gives 1 + 4 * 6 = 25 entries. The root must not exist yet. A failed ASSERT leaves only this
// helper, and the calling test runs on.
void make_tree(const std::string& root, int width) {
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  for (int i = 0; i < width; ++i) {
    const std::string d = root + "/d" + std::to_string(i);
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((d + "/empty").c_str(), 0755), 0);
    for (int j = 0; j < width; ++j) spit(d + "/f" + std::to_string(j), "x");
  }
}

TEST(RemoveDirAll, RemovesATreeAndUnlinksTheLinksInIt) {
  TempDir t;
  make_tree(t / "tree", 4);
  ASSERT_EQ(mkdir((t / "outside").c_str(), 0755), 0);
  spit(t / "outside/keep", "k");
  // The targets are absolute, because a relative one would be resolved from inside the tree. One
  // link sits in a subdirectory and one at the top level.
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / "tree/d0/to_dir").c_str()), 0);
  ASSERT_EQ(symlink((t / "outside/keep").c_str(), (t / "tree/to_file").c_str()), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so it has to be unlinked
  // without such an open.
  ASSERT_EQ(mkfifo((t / "tree/d1/fifo").c_str(), 0644), 0);
  ASSERT_TRUE(fs::remove_dir_all(os(t / "tree")).is_ok());
  EXPECT_FALSE(exists(t / "tree"));
  EXPECT_EQ(slurp(t / "outside/keep"), "k");
}

TEST(RemoveDirAll, ALinkAtTheTopIsRemovedItself) {
  TempDir t;
  make_tree(t / "target", 2);
  ASSERT_EQ(symlink("target", (t / "link").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(os(t / "link")).is_ok());
  EXPECT_FALSE(exists(t / "link"));
  // With width 2 this is the last file of the last subdirectory, so it shows that the target was
  // not emptied.
  EXPECT_TRUE(exists(t / "target/d1/f1"));
}

TEST(RemoveDirAll, FailsOnAFileAndOnNothing) {
  TempDir t;
  spit(t / "f", "");
  EXPECT_EQ(code(fs::remove_dir_all(os(t / "f")).unwrap_err()), ENOTDIR);
  EXPECT_TRUE(exists(t / "f"));
  EXPECT_EQ(fs::remove_dir_all(os(t / "missing")).unwrap_err().kind(), io::ErrorKind::NotFound);
  EXPECT_EQ(display(fs::remove_dir_all(os(std::string("a\0b", 3))).unwrap_err()),
            "file name contained an unexpected NUL byte");
}

TEST(RemoveDirAll, ADirectorySwappedForALinkMidWalkIsNeverFollowed) {
  TempDir t;
  ASSERT_EQ(mkdir((t / "outside").c_str(), 0755), 0);
  for (int i = 0; i < 20; ++i) spit(t / ("outside/keep" + std::to_string(i)), "k");
  // Which thread gets to a directory first is a matter of timing, so the race is run many times,
  // each on a tree with a new name.
  for (int round = 0; round < 30; ++round) {
    const std::string root = t / ("tree" + std::to_string(round));
    make_tree(root, 6);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      // Replace each subdirectory by a link to the outside directory.
      for (int i = 0; i < 6 && !done.load(); ++i) {
        const std::string d = root + "/d" + std::to_string(i);
        // The rename fails once the walk has removed the directory, and the swap is then skipped.
        if (rename(d.c_str(), (t / "moved").c_str()) == 0) {
          symlink((t / "outside").c_str(), d.c_str());
          // "moved" has to be cleared for the next swap, since a directory cannot be renamed onto
          // one that is not empty.
          fs::remove_dir_all(os(t / "moved")).is_ok();
        }
      }
    });
    io::Result<void> r = fs::remove_dir_all(os(root));
    done = true;
    // The thread uses locals of this round by reference, so it must end before they do and before
    // the outside files are checked.
    swapper.join();
    static_cast<void>(r);  // the swaps may make it fail; they must never reach outside
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(exists(t / ("outside/keep" + std::to_string(i)))) << round;
    // Clears what a failed removal left behind, links included; the result does not matter here.
    fs::remove_dir_all(os(root)).is_ok();
  }
}

}  // namespace
