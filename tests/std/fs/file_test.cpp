/*
 * Tests opening files and working on them: the option-to-flag tables, reading, writing and
 * seeking, shared views of one descriptor, size, times, permissions and Debug output. Most
 * operations are called through a const File, since they act on the kernel's file position and not
 * on the object. That position is shared by clones and by FileRef views, so many of the expected
 * numbers follow from the calls before them, and steps within a test cannot be reordered freely.
 * Raw calls such as fcntl and stat confirm the results independently.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "quon/std/io.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;
using quon::core::time::Duration;
using quon::std::time::SystemTime;

namespace {

TEST(OpenOptions, AccessAndCreationTables) {
  struct Case {
    bool read, write, append, truncate, create, create_new;
    // The access and creation flags joined together.
    int flags;  // -1: EINVAL
  };
  // Two rules show in the rows: `append` gives write access with or without `write`, and
  // `create_new` overrides `create` and `truncate`, giving O_CREAT | O_EXCL and never O_TRUNC. So
  // truncate with append is refused, except when `create_new` makes it meaningless.
  const Case cases[] = {
      {true, false, false, false, false, false, O_RDONLY},
      {false, true, false, false, false, false, O_WRONLY},
      {true, true, false, false, false, false, O_RDWR},
      {false, false, true, false, false, false, O_WRONLY | O_APPEND},
      {false, true, true, false, false, false, O_WRONLY | O_APPEND},
      {true, false, true, false, false, false, O_RDWR | O_APPEND},
      {true, true, true, false, false, false, O_RDWR | O_APPEND},
      {false, false, false, false, false, false, -1},
      {false, true, false, false, true, false, O_WRONLY | O_CREAT},
      {false, true, false, true, false, false, O_WRONLY | O_TRUNC},
      {false, true, false, true, true, false, O_WRONLY | O_CREAT | O_TRUNC},
      {false, true, false, true, true, true, O_WRONLY | O_CREAT | O_EXCL},
      {false, true, false, false, false, true, O_WRONLY | O_CREAT | O_EXCL},
      {false, false, true, true, false, true, O_WRONLY | O_APPEND | O_CREAT | O_EXCL},
      {false, false, true, true, true, false, -1},   // append with truncate
      {true, false, false, true, false, false, -1},  // truncate without write
      {true, false, false, false, true, false, -1},  // create without write
      {true, false, false, false, false, true, -1},  // create_new without write
  };
  for (const Case& c : cases) {
    fs::OpenOptions o;
    o.read(c.read)
        .write(c.write)
        .append(c.append)
        .truncate(c.truncate)
        .create(c.create)
        .create_new(c.create_new);
    // Names the failing combination, as all rows share the same checks.
    SCOPED_TRACE(debug(o));
    io::Result<int> access = o.access_mode();
    io::Result<int> creation = o.creation_mode();
    if (c.flags == -1) {
      // Either half may be the one to refuse, so the test does not fix which.
      EXPECT_TRUE(access.is_err() || creation.is_err());
      // Refused before any call: the missing directory would give ENOENT.
      io::Result<fs::File> f = o.open(os("/nonexistent/quon/x"));
      ASSERT_TRUE(f.is_err());
      EXPECT_EQ(f.unwrap_err().raw_os_error(), Option<i32>(Some(EINVAL)));
    } else {
      EXPECT_EQ(access.unwrap() | creation.unwrap(), c.flags);
    }
  }
}

TEST(OpenOptions, OpenedFlagsAndDebug) {
  TempDir t;
  fs::OpenOptions o;
  // O_WRONLY is slipped into the custom flags on purpose, against the read and write access asked
  // for.
  o.read(true).write(true).create(true).mode(0600).custom_flags(O_NOFOLLOW | O_WRONLY);
  EXPECT_EQ(debug(o),
            "OpenOptions(OpenOptions { read: true, write: true, append: false, truncate: false, "
            "create: true, "
            "create_new: false, custom_flags: 131073, mode: 384 })");
  // The value of O_NOFOLLOW differs between architectures. This ties the decimal number in the
  // text above to the flags; the mode 384 there is 0600.
  ASSERT_EQ(O_NOFOLLOW | O_WRONLY, 131073);
  fs::File f = o.open(os(t / "a")).unwrap();
  // The access bits of the custom flags are dropped; the rest are kept.
  const int fl = fcntl(f.as_raw_fd(), F_GETFL);
  // Had the custom access bit got through, O_RDWR | O_WRONLY would give 3 and not 2.
  EXPECT_EQ(fl & O_ACCMODE, O_RDWR);
  // Close-on-exec was not asked for here; `open` sets it by itself.
  EXPECT_EQ(fcntl(f.as_raw_fd(), F_GETFD), FD_CLOEXEC);
  struct stat st;
  ASSERT_EQ(stat((t / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // no umask takes bits from 0600 here
  // The default mode 438 is 0666, from which the umask is still taken when a file is made.
  EXPECT_EQ(debug(fs::OpenOptions()),
            "OpenOptions(OpenOptions { read: false, write: false, append: false, truncate: false, "
            "create: false, "
            "create_new: false, custom_flags: 0, mode: 438 })");
}

TEST(OpenOptions, CreateNewRefusesAnExistingFile) {
  TempDir t;
  spit(t / "x", "keep");
  io::Result<fs::File> f = fs::File::create_new(os(t / "x"));
  ASSERT_TRUE(f.is_err());
  io::Error e = std::move(f).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::AlreadyExists);
  EXPECT_EQ(e.raw_os_error(), Option<i32>(Some(EEXIST)));
  // With truncate as well it still only creates, and truncates nothing.
  EXPECT_TRUE(
      fs::OpenOptions().write(true).truncate(true).create_new(true).open(os(t / "x")).is_err());
  EXPECT_EQ(slurp(t / "x"), "keep");
  EXPECT_TRUE(
      fs::OpenOptions().write(true).truncate(true).create_new(true).open(os(t / "y")).is_ok());
  EXPECT_TRUE(exists(t / "y"));
}

TEST(File, ReadWriteSeekThroughASharedReference) {
  TempDir t;
  fs::File owner = fs::OpenOptions().read(true).write(true).create(true).open(os(t / "f")).unwrap();
  const fs::File& f = owner;
  ASSERT_EQ(f.write(bytes("hello world")).unwrap(), 11u);
  EXPECT_EQ(f.seek(io::SeekFrom::Start(6)).unwrap(), 6u);
  u8 buf[16];
  // Only 5 of the 11 bytes lie after position 6, so the read is short and not an error. It leaves
  // the position at 11.
  EXPECT_EQ(f.read(Slice<u8>::from_raw_parts(buf, 16)).unwrap(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "world");
  // Counted from the end: 11 - 5 = 6. The next step goes back one, to 5.
  EXPECT_EQ(f.seek(io::SeekFrom::End(-5)).unwrap(), 6u);
  EXPECT_EQ(f.seek(io::SeekFrom::Current(-1)).unwrap(), 5u);
  // 5 - 100 would lie before the start of the file, so the seek fails and the position stays at 5.
  EXPECT_TRUE(f.seek(io::SeekFrom::Current(-100)).is_err());
  EXPECT_TRUE(f.flush().is_ok());

  // Positioned calls leave the position where it was.
  EXPECT_EQ(f.write_at(bytes("W"), 6).unwrap(), 1u);
  // From offset 4 to the end there are 7 bytes, now with the 'W' just written at offset 6.
  EXPECT_EQ(f.read_at(Slice<u8>::from_raw_parts(buf, 16), 4).unwrap(), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 7), "o World");
  EXPECT_EQ(f.seek(io::SeekFrom::Current(0)).unwrap(), 5u);

  // A clone is another descriptor sharing the position.
  fs::File c = f.try_clone().unwrap();
  EXPECT_NE(c.as_raw_fd(), f.as_raw_fd());
  EXPECT_EQ(fcntl(c.as_raw_fd(), F_GETFD), FD_CLOEXEC);
  // Moving the clone also moves the original, as the next line shows: a duplicated descriptor
  // shares one open file.
  EXPECT_EQ(c.seek(io::SeekFrom::Start(1)).unwrap(), 1u);
  EXPECT_EQ(f.seek(io::SeekFrom::Current(0)).unwrap(), 1u);

  // The rest, through the stream interface, reserving what is left.
  String rest;
  io::Read& r = owner;
  // Starts at position 1, where the clone left it, so 10 of the 11 bytes remain.
  EXPECT_EQ(r.read_to_string(rest).unwrap(), 10u);
  EXPECT_EQ(text(rest.as_bytes()), "ello World");
  EXPECT_TRUE(f.sync_all().is_ok());
  EXPECT_TRUE(f.sync_data().is_ok());
}

// Everything `from` has, in chunks smaller than any buffer: a stream copy
// that knows only the interfaces.
u64 pump(io::Read& from, io::Write& to) {
  u8 chunk[7];
  u64 total = 0;
  for (usize n; (n = from.read(Slice<u8>::from_raw_parts(chunk, sizeof chunk)).unwrap()) != 0;
       total += n)
    to.write_all(Slice<const u8>::from_raw_parts(chunk, n)).unwrap();
  return total;
}

TEST(File, SharedViewsAreStreamsOverOnePosition) {
  TempDir t;
  spit(t / "src", "alpha\nbeta\ngamma\n");
  const fs::File src = fs::File::open(os(t / "src")).unwrap();
  fs::FileRef a = src.by_ref();
  fs::FileRef b(src);
  // A view refers to the File itself and not to a copy of it.
  EXPECT_EQ(&a.get_ref(), &src);
  EXPECT_EQ(debug(a), debug(src));

  // Reads through either view move the one file position.
  io::Read& ra = a;
  io::Read& rb = b;
  u8 buf[4];
  // Three bytes through one view and the fourth through the other join up to "alph" only if both
  // use the same position.
  ASSERT_EQ(ra.read(Slice<u8>::from_raw_parts(buf, 3)).unwrap(), 3u);
  ASSERT_EQ(rb.read(Slice<u8>::from_raw_parts(buf + 3, 1)).unwrap(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "alph");
  io::Seek& sa = a;
  EXPECT_EQ(sa.stream_position().unwrap(), 4u);
  EXPECT_EQ(src.seek(io::SeekFrom::Current(0)).unwrap(), 4u);
  EXPECT_TRUE(ra.is_read_vectored());

  // Copied by code that sees only the interfaces, into a shared destination.
  const fs::File dst = fs::File::create(os(t / "dst")).unwrap();
  fs::FileRef out = dst.by_ref();
  // `src` holds 17 bytes and 4 have been read, leaving 13: one chunk of 7 and one of 6.
  EXPECT_EQ(pump(rb, out), 13u);
  EXPECT_EQ(slurp(t / "dst"), "a\nbeta\ngamma\n");
  io::Write& w = out;
  EXPECT_TRUE(io::write_fmt(w, "{}-{}\n"_f, 1, 2).is_ok());
  EXPECT_TRUE(w.flush().is_ok());
  EXPECT_EQ(slurp(t / "dst"), "a\nbeta\ngamma\n1-2\n");

  // Buffered lines over a view; the buffered bytes have left the file.
  sa.rewind().unwrap();
  // With a buffer of 4 bytes the 6-byte line takes two fills. That moves the file to position 8,
  // with "be" read but still in the buffer.
  io::BufReader<fs::FileRef> lines(4, src.by_ref());
  String line;
  EXPECT_EQ(lines.read_line(line).unwrap(), 6u);
  EXPECT_EQ(text(line.as_bytes()), "alpha\n");
  EXPECT_EQ(src.seek(io::SeekFrom::Current(0)).unwrap(), 8u);
  Vec<u8> rest;
  // The 2 buffered bytes come first, then the 9 still in the file.
  EXPECT_EQ(lines.read_to_end(rest).unwrap(), 11u);
  EXPECT_EQ(text(rest.as_slice()), "beta\ngamma\n");

  // To the end through a view, from wherever the file stands.
  src.seek(io::SeekFrom::Start(11)).unwrap();
  // Offset 11 is where "gamma" begins, with 6 bytes to the end.
  String tail;
  EXPECT_EQ(ra.read_to_string(tail).unwrap(), 6u);
  EXPECT_EQ(text(tail.as_bytes()), "gamma\n");
  // 17 - 2 = 15.
  EXPECT_EQ(sa.seek(io::SeekFrom::End(-2)).unwrap(), 15u);
}

TEST(File, SetLenCutsExtendsAndRefusesSizesPastTheSignedRange) {
  TempDir t;
  spit(t / "f", "0123456789");
  fs::File f = fs::OpenOptions().write(true).open(os(t / "f")).unwrap();
  ASSERT_TRUE(f.set_len(4).is_ok());
  EXPECT_EQ(slurp(t / "f"), "0123");
  ASSERT_TRUE(f.set_len(6).is_ok());
  // The new bytes read as zeros. The length 6 is given because the literal has NULs in it.
  EXPECT_EQ(slurp(t / "f"), std::string("0123\0\0", 6));

  // 2^63 is one more than the largest signed 64-bit size. The conversion fails, so the error is a
  // Custom one with no system error number, and the file keeps its 6 bytes.
  io::Result<void> r = f.set_len(u64(1) << 63);
  ASSERT_TRUE(r.is_err());
  io::Error e = std::move(r).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(text(format("{}"_f, e).as_bytes()), "out of range integral type conversion attempted");
  EXPECT_EQ(debug(e), "Custom { kind: InvalidInput, error: TryFromIntError(()) }");
  EXPECT_EQ(f.metadata().unwrap().len(), 6u);
  // Read-only descriptors cannot be cut.
  fs::File ro = fs::File::open(os(t / "f")).unwrap();
  // The system refuses this with EINVAL, the code for cutting through a descriptor not open for
  // writing.
  EXPECT_EQ(ro.set_len(0).unwrap_err().raw_os_error(), Option<i32>(Some(EINVAL)));
}

TEST(File, DebugShowsThePathAndAccessWhenThereIsAFile) {
  TempDir t;
  spit(t / "r", "");
  fs::File r = fs::File::open(os(t / "r")).unwrap();
  const std::string fd = std::to_string(r.as_raw_fd());
  EXPECT_EQ(debug(r),
            "File { fd: " + fd + ", path: \"" + (t / "r") + "\", read: true, write: false }");
  fs::File w = fs::OpenOptions().append(true).open(os(t / "r")).unwrap();
  // Append access is shown as plain write access.
  EXPECT_EQ(debug(w), "File { fd: " + std::to_string(w.as_raw_fd()) + ", path: \"" + (t / "r") +
                          "\", read: false, write: true }");
  // A deleted file keeps its (marked) path.
  ASSERT_EQ(unlink((t / "r").c_str()), 0);
  EXPECT_EQ(debug(r), "File { fd: " + fd + ", path: \"" + (t / "r") +
                          " (deleted)\", read: true, write: false }");

  // A pipe has no path in the file system, so that field is left out. The access is still known:
  // p[0] is the reading end and p[1] the writing end.
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  fs::File pr = fs::File::from_raw_fd(p[0]);
  fs::File pw = fs::File::from_raw_fd(p[1]);
  EXPECT_EQ(debug(pr), "File { fd: " + std::to_string(p[0]) + ", read: true, write: false }");
  EXPECT_EQ(debug(pw), "File { fd: " + std::to_string(p[1]) + ", read: false, write: true }");
}

TEST(File, WritingToAFullDeviceFails) {
  // /dev/full can be opened like other devices, but every write to it fails with ENOSPC.
  io::Result<void> w = fs::write(os("/dev/full"), bytes("x"));
  ASSERT_TRUE(w.is_err());
  io::Error e = std::move(w).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::StorageFull);
  EXPECT_EQ(e.raw_os_error(), Option<i32>(Some(ENOSPC)));

  fs::File f = fs::OpenOptions().write(true).open(os("/dev/full")).unwrap();
  io::Write& out = f;
  // The same failure must also come through the stream interface, where `write_all` passes the
  // error on.
  EXPECT_EQ(out.write_all(bytes("abc")).unwrap_err().kind(), io::ErrorKind::StorageFull);
}

TEST(File, SetTimesAndPermissionsOnTheDescriptor) {
  TempDir t;
  spit(t / "f", "x");
  fs::File f = fs::OpenOptions().write(true).open(os(t / "f")).unwrap();
  // The nanoseconds end in odd digits, so rounding to micro- or milliseconds would show.
  const SystemTime when = SystemTime::UNIX_EPOCH + Duration::make(1'000'000'000, 123'456'789);
  // Taken before the change, to prove that setting one time leaves the other alone.
  const SystemTime before = fs::metadata(os(t / "f")).unwrap().accessed().unwrap();
  ASSERT_TRUE(f.set_modified(when).is_ok());
  fs::Metadata m = f.metadata().unwrap();
  EXPECT_EQ(m.modified().unwrap(), when);
  EXPECT_EQ(m.mtime(), 1'000'000'000);
  EXPECT_EQ(m.mtime_nsec(), 123'456'789);
  EXPECT_EQ(m.accessed().unwrap(), before);  // left alone

  // Ten seconds before the epoch, so the stored seconds must come back negative.
  const SystemTime early = SystemTime::UNIX_EPOCH - Duration::make(10, 0);
  ASSERT_TRUE(f.set_times(fs::FileTimes().set_accessed(early).set_modified(early)).is_ok());
  // Metadata is a snapshot and has to be fetched again after the change.
  m = f.metadata().unwrap();
  EXPECT_EQ(m.accessed().unwrap(), early);
  EXPECT_EQ(m.atime(), -10);

  ASSERT_TRUE(f.set_permissions(fs::Permissions::from_mode(0640)).is_ok());
  EXPECT_EQ(fs::metadata(os(t / "f")).unwrap().permissions().mode() & 07777, 0640u);
  // With neither owner nor group given nothing is changed, so the call succeeds without special
  // rights.
  EXPECT_TRUE(f.fchown(None, None).is_ok());
}

}  // namespace
