// test-labels: concurrency
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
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

TEST(ReadDir, ListsEveryNameButDotAndDotDotWithItsType) {
  TempDir t;
  std::set<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    spit(t / ("f" + std::to_string(i)), "");
    expected.insert("f" + std::to_string(i));
  }
  ASSERT_EQ(mkdir((t / "sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub", (t / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
  spit(t / "...", "");  // only "." and ".." are skipped
  spit(t / ".hidden", "");
  // The link and the FIFO are expected under their own names; "sub" is listed but not descended
  // into.
  expected.insert({"sub", "link", "fifo", "...", ".hidden"});

  std::set<std::string> seen;
  fs::ReadDir list = fs::read_dir(os(t.root())).unwrap();
  EXPECT_EQ(debug(list), "ReadDir(\"" + t.root() + "\")");
  for (io::Result<fs::DirEntry>& r : list) {
    // The loop hands out references, and unwrap takes the value, so each result is moved from.
    fs::DirEntry e = std::move(r).unwrap();
    const std::string name = text(e.file_name());
    // insert reports false for a name already seen. Together with the set comparison at the end,
    // this proves that each name comes exactly once.
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(text(e.path()), t / name);
    EXPECT_EQ(debug(e), "DirEntry(\"" + (t / name) + "\")");
    struct stat st;
    ASSERT_EQ(lstat((t / name).c_str(), &st), 0);
    EXPECT_EQ(e.ino(), st.st_ino);
    const fs::FileType type = e.file_type().unwrap();
    // The reference is lstat, so "link" must be reported as a symlink and not as the directory it
    // leads to.
    EXPECT_EQ(type, fs::FileType(st.st_mode)) << name;
    EXPECT_EQ(e.metadata().unwrap().ino(), st.st_ino);
    EXPECT_EQ(e.metadata().unwrap().is_symlink(), name == "link");
  }
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(list.next().is_none());  // stays finished
}

TEST(ReadDir, FailsOnWhatIsNotADirectory) {
  TempDir t;
  spit(t / "f", "");
  EXPECT_EQ(code(fs::read_dir(os(t / "f")).unwrap_err()), ENOTDIR);
  EXPECT_EQ(fs::read_dir(os(t / "missing")).unwrap_err().kind(), io::ErrorKind::NotFound);
  // The explicit length 2 keeps the trailing NUL in the path, where it would otherwise pass for a
  // terminator.
  EXPECT_EQ(display(fs::read_dir(os(std::string("a\0", 2))).unwrap_err()),
            "file name contained an unexpected NUL byte");
}

TEST(ReadDir, EntriesKeepTheStreamOpenUntilTheLastGoes) {
  TempDir t;
  spit(t / "a", "");
  spit(t / "b", "");
  const int before = open_descriptors();
  // Declared outside the block so that the entry outlives the list it came from.
  Option<fs::DirEntry> kept;
  {
    fs::ReadDir list = fs::read_dir(os(t.root())).unwrap();
    EXPECT_EQ(open_descriptors(), before + 1);
    // One of the two entries is taken and the list is dropped with the other unread.
    kept = Some(list.next().unwrap().unwrap());
  }
  EXPECT_EQ(open_descriptors(), before + 1);
  // The entry still answers through the open directory, from another thread too.
  std::thread([&] { EXPECT_TRUE(kept.unwrap_unchecked().metadata().unwrap().is_file()); }).join();
  // Dropping the last entry closes the directory, and the count returns to where it began.
  kept = None;
  EXPECT_EQ(open_descriptors(), before);
}

TEST(DirEntry, MetadataAsksTheOpenDirectoryNotThePath) {
  TempDir t;
  ASSERT_EQ(mkdir((t / "d").c_str(), 0755), 0);
  spit(t / "d/f", "12345");
  fs::ReadDir list = fs::read_dir(os(t / "d")).unwrap();
  // "f" is the only name in the directory, so the first entry must be it.
  fs::DirEntry e = list.next().unwrap().unwrap();
  // Rename the directory and put another file where the entry's path points.
  ASSERT_EQ(rename((t / "d").c_str(), (t / "moved").c_str()), 0);
  ASSERT_EQ(mkdir((t / "d").c_str(), 0755), 0);
  spit(t / "d/f", "1");
  // The original file has 5 bytes and the decoy 1, so a length of 1 would mean that the path had
  // been resolved again.
  EXPECT_EQ(e.metadata().unwrap().len(), 5u);
}

}  // namespace
