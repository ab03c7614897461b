/*
 * Runs the path operations and the whole-file helpers of the fs module on real files, and checks
 * results as well as error kinds, OS codes and messages. Files are mostly set up and read back
 * with C-library helpers, so the library is not just compared with itself. Where memory use
 * matters, the test allocator is reset right before the call under test and its counters are read
 * right after. Its fail flag is raised around a single call to provoke an out-of-memory error.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"
// After the headers above: its `std::alloc` would hide `alloc` inside them.
#include "alloc/test_allocator.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {

// `dir` followed by "/./././..." and `name`, exactly `len` bytes long.
std::string padded(const std::string& dir, const std::string& name, size_t len) {
  // The "/." steps name the same directory, so the path grows while still leading to the same
  // file. With a 19-byte dir and name "x", the loop stops at 381 bytes; "/x" then gives 383, and
  // for 384 the extra slash supplies the missing byte. The length asked for must be at least dir,
  // a slash and name.
  std::string p = dir;
  while (p.size() + 2 + 1 + name.size() <= len) p += "/.";
  if (p.size() + 1 + name.size() < len) p += "/";  // one odd byte: a doubled slash
  p += "/" + name;
  // EXPECT is used because ASSERT returns without a value and so works only in void functions.
  EXPECT_EQ(p.size(), len);
  return p;
}

TEST(Paths, InteriorNulFailsBeforeAnyCall) {
  TempDir t;
  // The lengths 383 and 384 lie on either side of the limit up to which a path needs no heap, so
  // both ways of terminating the path are checked. The three-byte string needs its explicit
  // length, or it would end at the NUL.
  for (std::string p : {std::string("x\0y", 3), padded(t.root(), "x", 383),
                        padded(t.root(), "x", 384), padded(t.root(), "x", 2000)}) {
    // For the three-byte string this hits index 1, which is NUL already; the padded paths get
    // theirs in the middle.
    p[p.size() / 2] = '\0';
    io::Result<fs::Metadata> m = fs::metadata(os(p));
    ASSERT_TRUE(m.is_err()) << p.size();
    EXPECT_EQ(m.unwrap_err().kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(display(m.unwrap_err()), "file name contained an unexpected NUL byte");
    EXPECT_EQ(display(fs::create_dir(os(p)).unwrap_err()),
              "file name contained an unexpected NUL byte");
    // The second path of a pair too; the first is never acted on.
    spit(t / "src", "s");
    // The source exists and is valid, so the error can come only from the destination.
    EXPECT_EQ(display(fs::rename(os(t / "src"), os(p)).unwrap_err()),
              "file name contained an unexpected NUL byte");
    EXPECT_TRUE(exists(t / "src"));
  }
}

TEST(Paths, ShortPathsTouchNoHeapAndLongOnesWorkTheSame) {
  TempDir t;
  spit(t / "f", "abc");
  const std::string short_path = padded(t.root(), "f", 383);
  const std::string long_path = padded(t.root(), "f", 384);
  // The paths are built before the reset, which keeps their construction out of the counts.
  test_allocator::reset();
  EXPECT_EQ(fs::metadata(os(short_path)).unwrap().len(), 3u);
  EXPECT_EQ(test_allocator::allocations, 0u);
  EXPECT_EQ(fs::metadata(os(long_path)).unwrap().len(), 3u);
  // The counters run on from the reset. They were still 0 after the short path, so this one
  // allocation belongs to the long path, and the matching deallocation shows that it is released
  // before the call returns.
  EXPECT_EQ(test_allocator::allocations, 1u);
  EXPECT_EQ(test_allocator::deallocations, 1u);
  EXPECT_EQ(text(fs::read(os(long_path)).unwrap().as_slice()), "abc");
}

TEST(Paths, TryExistsTellsNotFoundFromOtherErrors) {
  TempDir t;
  spit(t / "f", "");
  EXPECT_EQ(fs::try_exists(os(t / "f")).unwrap(), true);
  EXPECT_EQ(fs::try_exists(os(t / "missing")).unwrap(), false);
  // "f" is a regular file, so the lookup stops with ENOTDIR. That is passed on as an error,
  // whereas a missing last component becomes Ok(false).
  io::Result<bool> below_file = fs::try_exists(os(t / "f/x"));
  ASSERT_TRUE(below_file.is_err());
  EXPECT_EQ(code(below_file.unwrap_err()), ENOTDIR);
  // A dangling link is followed, so it does not exist.
  ASSERT_EQ(symlink("missing", (t / "dangling").c_str()), 0);
  EXPECT_EQ(fs::try_exists(os(t / "dangling")).unwrap(), false);
}

TEST(Paths, CreateRemoveAndRename) {
  TempDir t;
  ASSERT_TRUE(fs::create_dir(os(t / "d")).is_ok());
  EXPECT_EQ(code(fs::create_dir(os(t / "d")).unwrap_err()), EEXIST);
  EXPECT_EQ(fs::create_dir(os(t / "d")).unwrap_err().kind(), io::ErrorKind::AlreadyExists);
  spit(t / "d/f", "x");
  EXPECT_EQ(code(fs::remove_dir(os(t / "d")).unwrap_err()), ENOTEMPTY);
  EXPECT_EQ(code(fs::remove_file(os(t / "d")).unwrap_err()), EISDIR);
  // Moving the file out also empties "d", which is what lets remove_dir succeed below after
  // failing with ENOTEMPTY above.
  ASSERT_TRUE(fs::rename(os(t / "d/f"), os(t / "g")).is_ok());
  EXPECT_EQ(slurp(t / "g"), "x");
  ASSERT_TRUE(fs::remove_dir(os(t / "d")).is_ok());
  ASSERT_TRUE(fs::remove_file(os(t / "g")).is_ok());
  EXPECT_FALSE(exists(t / "g"));
  EXPECT_EQ(fs::remove_file(os(t / "g")).unwrap_err().kind(), io::ErrorKind::NotFound);
}

TEST(Paths, LinksAndTheirTargets) {
  TempDir t;
  spit(t / "f", "data");
  // The target is stored as given and resolved from the directory of the link, so a bare "f" works
  // whatever the current directory is.
  ASSERT_TRUE(fs::soft_link(os("f"), os(t / "s")).is_ok());
  EXPECT_EQ(text(fs::read_link(os(t / "s")).unwrap()), "f");
  // A hard link to a symbolic link links the link itself.
  ASSERT_TRUE(fs::hard_link(os(t / "s"), os(t / "h")).is_ok());
  EXPECT_TRUE(fs::symlink_metadata(os(t / "h")).unwrap().is_symlink());
  ASSERT_TRUE(fs::hard_link(os(t / "f"), os(t / "f2")).is_ok());
  // The count is 2, from "f" and "f2"; "h" adds to the count of the symbolic link "s" instead.
  EXPECT_EQ(fs::metadata(os(t / "f")).unwrap().nlink(), 2u);
  EXPECT_EQ(code(fs::read_link(os(t / "f")).unwrap_err()), EINVAL);

  // Targets around and past the first buffer come back whole.
  for (size_t len : {1u, 255u, 256u, 257u, 511u, 512u, 1000u, 4095u}) {
    std::string target(len, 'a');
    // The alphabet repeats every 26 bytes, which 256 is not a multiple of, so a lost or doubled
    // 256-byte block would shift the letters and fail the comparison. The targets need not exist.
    for (size_t i = 0; i < len; ++i) target[i] = static_cast<char>('a' + i % 26);
    const std::string link = t / ("long" + std::to_string(len));
    ASSERT_TRUE(fs::symlink(os(target), os(link)).is_ok());
    EXPECT_EQ(text(fs::read_link(os(link)).unwrap()), target) << len;
  }

  const std::string real = text(fs::canonicalize(os(t / "s")).unwrap());
  // The expected path comes from realpath because the base directory may itself be reached through
  // a link. Given a null buffer, realpath allocates the result, which must be freed.
  char* expected = realpath((t / "f").c_str(), nullptr);
  EXPECT_EQ(real, expected);
  free(expected);
  EXPECT_EQ(fs::canonicalize(os(t / "missing")).unwrap_err().kind(), io::ErrorKind::NotFound);
}

TEST(Paths, OwnersPermissionsAndRoot) {
  TempDir t;
  spit(t / "f", "");
  // Mode 0604 differs from the 0644 that spit asks for, so the check below cannot pass by
  // accident.
  ASSERT_TRUE(fs::set_permissions(os(t / "f"), fs::Permissions::from_mode(0604)).is_ok());
  struct stat st;
  ASSERT_EQ(stat((t / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // None leaves that id unchanged, and setting the ids the file already has needs no privilege, so
  // these calls work for an ordinary user.
  EXPECT_TRUE(fs::chown(os(t / "f"), None, None).is_ok());
  EXPECT_TRUE(fs::chown(os(t / "f"), Some(st.st_uid), Some(st.st_gid)).is_ok());
  ASSERT_EQ(symlink("f", (t / "l").c_str()), 0);
  EXPECT_TRUE(fs::lchown(os(t / "l"), None, Some(st.st_gid)).is_ok());
  // Even with nothing to change the path is still looked up, so a missing file is reported.
  EXPECT_EQ(fs::chown(os(t / "missing"), None, None).unwrap_err().kind(), io::ErrorKind::NotFound);
  // A missing directory keeps the root of the test process as it is, even when the test runs with
  // the privilege to change it.
  EXPECT_EQ(fs::chroot(os(t / "missing")).unwrap_err().kind(), io::ErrorKind::NotFound);
}

TEST(WholeFile, ReadWriteAndReadToString) {
  TempDir t;
  std::string big(100'000, 'q');
  ASSERT_TRUE(fs::write(os(t / "f"), bytes(big)).is_ok());
  EXPECT_EQ(slurp(t / "f"), big);
  ASSERT_TRUE(fs::write(os(t / "f"), bytes("short")).is_ok());  // truncates
  EXPECT_EQ(text(fs::read_to_string(os(t / "f")).unwrap().as_bytes()), "short");

  // The byte 0xFF occurs nowhere in valid UTF-8.
  spit(t / "bad", "ok\xff");
  io::Result<String> bad = fs::read_to_string(os(t / "bad"));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.unwrap_err().kind(), io::ErrorKind::InvalidData);
  EXPECT_EQ(display(bad.unwrap_err()), "stream did not contain valid UTF-8");

  // Files whose size says 0 are read to their end all the same.
  EXPECT_NE(text(fs::read(os("/proc/self/status")).unwrap().as_slice()).find("Name:"),
            std::string::npos);
  // A directory can be opened for reading; it is the read that fails with EISDIR.
  EXPECT_EQ(fs::read(os(t.root())).unwrap_err().raw_os_error().unwrap_or(0), EISDIR);
}

TEST(WholeFile, ReadOfFourKibMakesOneAllocation) {
  TempDir t;
  spit(t / "f", std::string(4096, 'z'));
  test_allocator::reset();
  Vec<u8> v = fs::read(os(t / "f")).unwrap();
  // One allocation, with capacity equal to length, means that the full buffer is not grown merely
  // to discover the end of the file.
  EXPECT_EQ(test_allocator::allocations, 1u);
  EXPECT_EQ(v.len(), 4096u);
  EXPECT_EQ(v.capacity(), 4096u);
}

TEST(WholeFile, ASizeNoBufferCanHoldIsOutOfMemory) {
  TempDir t;
  spit(t / "huge", "");
  // The size is 1 TiB, but no data is written, so the disk space is not needed.
  ASSERT_EQ(truncate((t / "huge").c_str(), off_t(1) << 40), 0);  // sparse
  test_allocator::reset();
  test_allocator::fail = true;
  io::Result<Vec<u8>> r = fs::read(os(t / "huge"));
  // The flag is lowered before anything else runs, so File::open below works normally.
  test_allocator::fail = false;
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.unwrap_err().kind(), io::ErrorKind::OutOfMemory);
  fs::File f = fs::File::open(os(t / "huge")).unwrap();
  Vec<u8> into;
  // Raised only after the open, so the error must come from growing the empty vector.
  test_allocator::fail = true;
  io::Result<usize> n = f.read_to_end(into);
  test_allocator::fail = false;
  EXPECT_EQ(n.unwrap_err().kind(), io::ErrorKind::OutOfMemory);
}

}  // namespace
