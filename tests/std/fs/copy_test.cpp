/*
 * Tests copying one file to another: the byte count returned, the contents, the permissions and
 * the refusals. Each test builds its files in a TempDir and reads the result back through helpers
 * that do not use the copy under test. Sources and targets include links, a FIFO, procfs, devices
 * and a second directory under /dev/shm, since a copy may take a different route for each.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {

TEST(Copy, CopiesContentsAndPermissions) {
  TempDir t;
  spit(t / "src", "contents", 0640);
  ASSERT_EQ(chmod((t / "src").c_str(), 04751), 0);  // set-id bits survive the write
  // The old contents are longer than the 8 new bytes, so a target that was not cut first would
  // show leftovers.
  spit(t / "dst", "old and longer contents", 0666);
  EXPECT_EQ(fs::copy(os(t / "src"), os(t / "dst")).unwrap(), 8u);
  EXPECT_EQ(slurp(t / "dst"), "contents");
  struct stat st;
  ASSERT_EQ(stat((t / "dst").c_str(), &st), 0);
  // The target existed with other permissions; it must end up with those of the source, set-id bit
  // included.
  EXPECT_EQ(st.st_mode & 07777, 04751u);

  // Through a link to the file, into a new file.
  ASSERT_EQ(symlink("src", (t / "link").c_str()), 0);
  EXPECT_EQ(fs::copy(os(t / "link"), os(t / "new")).unwrap(), 8u);
  EXPECT_EQ(slurp(t / "new"), "contents");
  spit(t / "empty", "");
  // Copying an empty file over the 8 bytes just written must still empty the target.
  EXPECT_EQ(fs::copy(os(t / "empty"), os(t / "new")).unwrap(), 0u);
  EXPECT_EQ(slurp(t / "new"), "");
}

TEST(Copy, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir t;
  const std::string not_file =
      "the source path is neither a regular file nor a symlink to a regular file";
  EXPECT_EQ(display(fs::copy(os(t.root()), os(t / "d")).unwrap_err()), not_file);
  // Opening a FIFO with no writer would wait for one.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
  io::Result<u64> r = fs::copy(os(t / "fifo"), os(t / "d"));
  EXPECT_EQ(r.unwrap_err().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(r.unwrap_err()), not_file);
  // The source is refused before the target is made, so no empty file is left behind.
  EXPECT_FALSE(exists(t / "d"));
  EXPECT_EQ(fs::copy(os(t / "missing"), os(t / "d")).unwrap_err().kind(), io::ErrorKind::NotFound);
}

TEST(Copy, OntoItselfFailsAndKeepsTheSource) {
  TempDir t;
  spit(t / "f", "precious");
  ASSERT_EQ(link((t / "f").c_str(), (t / "hard").c_str()), 0);
  ASSERT_EQ(symlink("f", (t / "soft").c_str()), 0);
  // Three names for one file: its own, a hard link and a symbolic link. Opening the target with
  // truncation before noticing this would destroy the source.
  for (const char* to : {"f", "hard", "soft"}) {
    io::Result<u64> r = fs::copy(os(t / "f"), os(t / to));
    ASSERT_TRUE(r.is_err()) << to;
    EXPECT_EQ(r.unwrap_err().kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(display(r.unwrap_err()), "the source and destination are the same file");
    EXPECT_EQ(slurp(t / "f"), "precious") << to;
  }
}

TEST(Copy, FromProcfsAcrossFileSystemsAndToADevice) {
  TempDir disk;
  TempDir shm("/dev/shm");
  // procfs reports size 0 yet has contents.
  const u64 n = fs::copy(os("/proc/self/status"), os(disk / "status")).unwrap();
  EXPECT_GT(n, 0u);
  EXPECT_EQ(slurp(disk / "status").size(), n);
  EXPECT_EQ(slurp(disk / "status").substr(0, 5), "Name:");

  std::string data(300'000, '\0');
  // The low byte of i * 7 alone repeats every 256 bytes, and i / 251 breaks that: i = 0 gives 0,
  // but i = 256 gives 1793, whose low byte is 1. Blocks that are swapped or repeated therefore
  // show up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  spit(shm / "src", data);
  EXPECT_EQ(fs::copy(os(shm / "src"), os(disk / "dst")).unwrap(), data.size());
  EXPECT_EQ(slurp(disk / "dst"), data);
  EXPECT_EQ(fs::copy(os(disk / "dst"), os(shm / "back")).unwrap(), data.size());
  EXPECT_EQ(slurp(shm / "back"), data);

  // A device keeps its own permissions.
  struct stat before, after;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  EXPECT_EQ(fs::copy(os(shm / "src"), os("/dev/null")).unwrap(), data.size());
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_EQ(before.st_mode, after.st_mode);
}

TEST(Copy, CountsPastTwoGibibytes) {
  TempDir t("/dev/shm");
  spit(t / "sparse", "");
  // 2147495993 bytes: too many for a signed 32-bit count, and more than Linux moves in one read,
  // write or sendfile call, so the total has to be summed over several.
  const off_t size = (off_t(1) << 31) + 12345;
  // Extending the empty file leaves a hole, so the test does not need two gibibytes of memory.
  ASSERT_EQ(truncate((t / "sparse").c_str(), size), 0);
  EXPECT_EQ(fs::copy(os(t / "sparse"), os("/dev/null")).unwrap(), u64(size));
}

}  // namespace
