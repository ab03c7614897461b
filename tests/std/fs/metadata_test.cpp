/*
 * Checks that the mode-bit types, the metadata getters and the path queries of the fs module agree
 * with what the kernel reports through the C library. Permissions and FileType are driven by
 * tables of plain mode words, so those tests touch no disk. The disk tests create files, links or
 * device lookups first, then compare the library's answer with stat, lstat semantics or statx. The
 * same names are asked through calls that follow links and calls that do not, so a mix-up of the
 * two shows. Debug output is compared as whole strings.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;
using quon::core::time::Duration;
using quon::std::path::Path;
using quon::std::time::SystemTime;

namespace {

TEST(Permissions, ReadonlyTable) {
  struct Case {
    // Read-only means that no class has a write bit: 0200 is not read-only although just the owner
    // may write, while 0000 is.
    u32 mode;
    bool readonly;
    u32 after_set_true, after_set_false;
  };
  // Setting read-only clears 0222 and unsetting it sets all of 0222, so the pair is no round trip:
  // 0755 becomes 0555 and then 0777. Bits outside 0222 must survive, which the file-type bits in
  // 0100644 and the set-user-ID bit in 04755 check.
  const Case cases[] = {
      {0444, true, 0444, 0666}, {0755, false, 0555, 0777},          {0200, false, 0000, 0222},
      {0000, true, 0000, 0222}, {0100644, false, 0100444, 0100666}, {04755, false, 04555, 04777},
  };
  for (const Case& c : cases) {
    fs::Permissions p = fs::Permissions::from_mode(c.mode);
    EXPECT_EQ(p.readonly(), c.readonly) << c.mode;
    p.set_readonly(true);
    EXPECT_EQ(p.mode(), c.after_set_true) << c.mode;
    // This works on the result of the previous step, not on the mode the case started with.
    p.set_readonly(false);
    EXPECT_EQ(p.mode(), c.after_set_false) << c.mode;
  }
  // Debug prints the whole mode word in decimal: 0100644 is 32768 + 420 = 33188.
  EXPECT_EQ(debug(fs::Permissions::from_mode(0100644)),
            "Permissions(FilePermissions { mode: 33188 })");
}

TEST(FileType, ComparesAndAnswersByTheTypeBitsOnly) {
  struct Case {
    u32 bits;
    bool dir, file, symlink, block, chr, fifo, socket;
  };
  // The type codes share bits, so a predicate has to mask the type field and compare it whole.
  // S_IFBLK (0060000) contains both S_IFDIR (0040000) and S_IFCHR (0020000), and testing single
  // bits would report a block device as a directory too.
  const Case cases[] = {
      {S_IFDIR, true, false, false, false, false, false, false},
      {S_IFREG, false, true, false, false, false, false, false},
      {S_IFLNK, false, false, true, false, false, false, false},
      {S_IFBLK, false, false, false, true, false, false, false},
      {S_IFCHR, false, false, false, false, true, false, false},
      {S_IFIFO, false, false, false, false, false, true, false},
      {S_IFSOCK, false, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    // Permission bits are mixed in to prove that the predicates ignore them.
    const fs::FileType t(c.bits | 0644);
    EXPECT_EQ(t.is_dir(), c.dir);
    EXPECT_EQ(t.is_file(), c.file);
    EXPECT_EQ(t.is_symlink(), c.symlink);
    EXPECT_EQ(t.is_block_device(), c.block);
    EXPECT_EQ(t.is_char_device(), c.chr);
    EXPECT_EQ(t.is_fifo(), c.fifo);
    EXPECT_EQ(t.is_socket(), c.socket);
    // Equality ignores them as well: 0644 and 0700 with the same type compare equal.
    EXPECT_EQ(t, fs::FileType(c.bits | 0700));
    EXPECT_FALSE(t == fs::FileType(0));
  }
  // Equality masks the mode but Debug does not: 040755 prints as 16384 + 493 = 16877.
  EXPECT_EQ(debug(fs::FileType(S_IFDIR | 0755)), "FileType(FileType { mode: 16877 })");
}

TEST(Metadata, AgreesWithStatAndLstat) {
  TempDir t;
  spit(t / "f", "12345");
  ASSERT_EQ(symlink("f", (t / "l").c_str()), 0);
  // The second hard link is what makes the expected link count 2 below.
  ASSERT_EQ(link((t / "f").c_str(), (t / "h").c_str()), 0);
  struct stat st;
  // The reference stat has to come after link(), which changes both the link count and the ctime
  // of the file.
  ASSERT_EQ(stat((t / "f").c_str(), &st), 0);
  // The symbolic link must give the same device, inode and times as the file, because metadata()
  // follows it.
  for (const std::string& name : {std::string("f"), std::string("l")}) {
    fs::Metadata m = fs::metadata(os(t / name)).unwrap();
    EXPECT_TRUE(m.is_file());
    EXPECT_EQ(m.len(), 5u);
    EXPECT_EQ(m.dev(), st.st_dev);
    EXPECT_EQ(m.ino(), st.st_ino);
    EXPECT_EQ(m.mode(), st.st_mode);
    EXPECT_EQ(m.nlink(), 2u);
    EXPECT_EQ(m.uid(), st.st_uid);
    EXPECT_EQ(m.gid(), st.st_gid);
    EXPECT_EQ(m.rdev(), st.st_rdev);
    EXPECT_EQ(m.size(), st.st_size);
    EXPECT_EQ(m.blksize(), st.st_blksize);
    EXPECT_EQ(m.blocks(), st.st_blocks);
    EXPECT_EQ(m.mtime(), st.st_mtim.tv_sec);
    EXPECT_EQ(m.mtime_nsec(), st.st_mtim.tv_nsec);
    EXPECT_EQ(m.ctime(), st.st_ctim.tv_sec);
    EXPECT_EQ(m.ctime_nsec(), st.st_ctim.tv_nsec);
    EXPECT_EQ(m.atime(), st.st_atim.tv_sec);
  }
  // The same link, now not followed: its type is symlink and its length is that of the stored
  // target.
  fs::Metadata l = fs::symlink_metadata(os(t / "l")).unwrap();
  EXPECT_TRUE(l.is_symlink());
  EXPECT_FALSE(l.is_file());
  EXPECT_EQ(l.len(), 1u);  // the target's name
  EXPECT_TRUE(fs::metadata(os(t.root())).unwrap().is_dir());
  fs::Metadata dev = fs::metadata(os("/dev/null")).unwrap();
  EXPECT_TRUE(dev.file_type().is_char_device());
  // On Linux the null device has major number 1 and minor number 3.
  EXPECT_EQ(dev.rdev(), makedev(1, 3));
}

TEST(Metadata, BirthTimeWhereTheFileSystemKeepsOne) {
  TempDir shm("/dev/shm");
  spit(shm / "f", "");
  io::Result<SystemTime> born = fs::metadata(os(shm / "f")).unwrap().created();
  struct statx sx;
  ASSERT_EQ(statx(AT_FDCWD, (shm / "f").c_str(), 0, STATX_BTIME, &sx), 0);
  // Whether a birth time exists depends on the file system, so statx decides the expectation:
  // created() must be Ok exactly when STATX_BTIME comes back in stx_mask.
  ASSERT_EQ(born.is_ok(), (sx.stx_mask & STATX_BTIME) != 0);
  if (born.is_ok()) {
    EXPECT_EQ(born.unwrap().tv_sec(), sx.stx_btime.tv_sec);
    EXPECT_EQ(born.unwrap().tv_nsec(), sx.stx_btime.tv_nsec);
  }

  // procfs keeps none, and Debug says so.
  fs::Metadata proc = fs::metadata(os("/proc/self/status")).unwrap();
  io::Result<SystemTime> none = proc.created();
  ASSERT_TRUE(none.is_err());
  EXPECT_EQ(none.unwrap_err().kind(), io::ErrorKind::Unsupported);
  EXPECT_EQ(text(format("{}"_f, none.unwrap_err()).as_bytes()),
            "creation time is not available for the filesystem");
  // The mode and the times of a procfs file are not fixed, so the expected text is built from the
  // getters of the same Metadata value.
  const std::string mode = std::to_string(proc.mode());
  EXPECT_EQ(
      debug(proc),
      "Metadata { file_type: FileType(FileType { mode: " + mode +
          " }), is_dir: false, is_file: true, "
          "permissions: Permissions(FilePermissions { mode: " +
          mode + " }), modified: Ok(" + debug(proc.modified().unwrap()) + "), accessed: Ok(" +
          debug(proc.accessed().unwrap()) +
          "), created: Err(Error { kind: Unsupported, message: \"creation time is not available "
          "for the filesystem\" }), .. }");
}

TEST(Metadata, FileTimesDebug) {
  // Five seconds and six nanoseconds after the epoch, so both parts of the time are nonzero.
  const SystemTime t = SystemTime::UNIX_EPOCH + Duration::make(5, 6);
  EXPECT_EQ(debug(fs::FileTimes()), "FileTimes(FileTimes { accessed: None, modified: None })");
  EXPECT_EQ(debug(fs::FileTimes().set_modified(t)),
            "FileTimes(FileTimes { accessed: None, modified: Some(" + debug(t) + ") })");
}

TEST(PathQueries, AskTheFileSystemWhatItNames) {
  TempDir t;
  spit(t / "f", "");
  ASSERT_EQ(symlink("f", (t / "l").c_str()), 0);
  // The target is never created, so following this link fails while looking at the link itself
  // works.
  ASSERT_EQ(symlink("missing", (t / "dangling").c_str()), 0);
  const std::string f = t / "f", l = t / "l", d = t / "dangling";
  EXPECT_TRUE(Path(os(f)).is_file());
  EXPECT_FALSE(Path(os(f)).is_dir());
  EXPECT_TRUE(Path(os(t.root())).is_dir());
  // One name answers yes to both questions: is_file() follows the link and is_symlink() does not.
  EXPECT_TRUE(Path(os(l)).is_file());
  EXPECT_TRUE(Path(os(l)).is_symlink());
  EXPECT_FALSE(Path(os(f)).is_symlink());
  EXPECT_TRUE(Path(os(d)).is_symlink());
  // The failed lookup comes out as false, since these queries return a plain bool.
  EXPECT_FALSE(Path(os(d)).is_file());
}

}  // namespace
