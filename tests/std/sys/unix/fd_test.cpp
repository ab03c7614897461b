/*
 * Drives `FileDesc` over real pipes and one temporary file, and uses plain `fcntl` and `lseek`
 * calls to confirm what its methods did to the descriptor. Each `FileDesc` owns its descriptor, so
 * moving one into a shorter scope closes it early, which is how a reader gets to see the end of a
 * stream.
 */
#include "quon/std/sys/unix/fd.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::sys::unix::fd::FileDesc;
namespace io = quon::std::io;

namespace {

struct Pipe {
  FileDesc r, w;
};
Pipe make_pipe() {
  int p[2];
  // Both ends start out close-on-exec, so a test of that flag has to clear it first.
  if (pipe2(p, O_CLOEXEC) != 0) abort();
  return {FileDesc::from_raw_fd(p[0]), FileDesc::from_raw_fd(p[1])};
}

Slice<const u8> bytes(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}
std::string text(Slice<const u8> b) {
  return std::string(reinterpret_cast<const char*>(b.as_ptr()), b.len());
}

TEST(FileDesc, ReadsAndWritesThroughTheStreamInterfaces) {
  Pipe p = make_pipe();
  io::Write& out = p.w;
  ASSERT_TRUE(io::write_fmt(out, "{} and {}"_f, 1, 2).is_ok());
  ASSERT_TRUE(out.write_all(bytes("!")).is_ok());
  EXPECT_TRUE(out.flush().is_ok());
  { FileDesc closing = std::move(p.w); }

  io::Read& in = p.r;
  Vec<u8> all;
  // This returns only because the write end was closed above; "1 and 2" plus "!" makes 8 bytes.
  EXPECT_EQ(in.read_to_end(all).unwrap(), 8u);
  EXPECT_EQ(text(all.as_slice()), "1 and 2!");
  u8 b;
  EXPECT_EQ(p.r.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap(), 0u);  // end of stream
  EXPECT_TRUE(p.r.is_read_vectored());
  EXPECT_TRUE(out.is_write_vectored());
}

TEST(FileDesc, ReadBufFillsUninitialisedMemoryAndRaisesInitialised) {
  Pipe p = make_pipe();
  ASSERT_EQ(p.w.write(bytes("hello")).unwrap(), 5u);
  u8 storage[64];
  io::BorrowedBuf buf = io::BorrowedBuf::uninit(storage, sizeof storage);
  ASSERT_TRUE(p.r.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(text(buf.filled()), "hello");
  // Only the 5 bytes that were read count as initialised, not all 64 offered.
  EXPECT_EQ(buf.init_len(), 5u);

  // Already initialised bytes beyond the read stay counted.
  ASSERT_EQ(p.w.write(bytes("ab")).unwrap(), 2u);
  // `clear` empties the filled part, and 20 bytes are then declared initialised; reading 2 must
  // not lower that to 2.
  buf.clear().set_init(20);
  ASSERT_TRUE(p.r.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(text(buf.filled()), "ab");
  EXPECT_EQ(buf.init_len(), 20u);
}

TEST(FileDesc, PositionedCallsLeaveTheOffsetAlone) {
  char path[] = "/tmp/quon_fd_XXXXXX";
  int raw = mkstemp(path);
  ASSERT_GE(raw, 0);
  // The file lives on through its open descriptor and disappears when `f` closes it.
  unlink(path);
  FileDesc f = FileDesc::from_raw_fd(raw);
  ASSERT_EQ(f.write(bytes("0123456789")).unwrap(), 10u);
  EXPECT_EQ(f.write_at(bytes("AB"), 4).unwrap(), 2u);
  EXPECT_EQ(f.write_at(bytes("Z"), 12).unwrap(), 1u);  // past the end: a hole
  u8 got[16] = {};
  // The file is now 13 bytes: "0123AB6789", two zero bytes of hole at 10 and 11, and "Z" at 12.
  // Reading from offset 2 therefore gives 11.
  EXPECT_EQ(f.read_at(Slice<u8>::from_raw_parts(got, 16), 2).unwrap(), 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 11), std::string("23AB6789\0\0Z", 11));
  // Still 10, where the plain `write` left it; neither `write_at` nor `read_at` moved it.
  EXPECT_EQ(lseek(raw, 0, SEEK_CUR), 10);
  // Starting beyond the end is not an error but reads 0 bytes.
  EXPECT_EQ(f.read_at(Slice<u8>::from_raw_parts(got, 16), 100).unwrap(), 0u);
}

TEST(FileDesc, ErrorsComeBackAsTheOsError) {
  Pipe p = make_pipe();
  u8 b;
  auto r = p.w.read(Slice<u8>::from_raw_parts(&b, 1));  // the write end
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.unwrap_err().raw_os_error().unwrap(), EBADF);
  auto w = p.r.write_at(bytes("x"), 0);  // pipes have no offsets
  EXPECT_EQ(w.unwrap_err().raw_os_error().unwrap(), ESPIPE);
}

TEST(FileDesc, NonBlockingAndCloseOnExecFlags) {
  Pipe p = make_pipe();
  const int fd = p.r.as_raw_fd();
  ASSERT_TRUE(p.r.set_nonblocking(true).is_ok());
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  u8 b;
  // The pipe is empty but its write end is open, so this is `WouldBlock` and not the 0 of an ended
  // stream.
  EXPECT_EQ(p.r.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap_err().kind(),
            io::ErrorKind::WouldBlock);
  ASSERT_TRUE(p.r.set_nonblocking(true).is_ok());  // unchanged
  ASSERT_TRUE(p.r.set_nonblocking(false).is_ok());
  EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK);

  // Clears the flag set by `pipe2`; otherwise the check below would pass even if `set_cloexec` did
  // nothing.
  ASSERT_EQ(fcntl(fd, F_SETFD, 0), 0);
  ASSERT_TRUE(p.r.set_cloexec().is_ok());
  EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
}

TEST(FileDesc, DuplicateSharesTheFileAndIsCloseOnExec) {
  Pipe p = make_pipe();
  FileDesc w2 = p.w.duplicate().unwrap();
  // 0 to 2 are the standard streams, which a duplicate must not land on even when one of them is
  // closed.
  EXPECT_GE(w2.as_raw_fd(), 3);
  EXPECT_NE(w2.as_raw_fd(), p.w.as_raw_fd());
  EXPECT_EQ(fcntl(w2.as_raw_fd(), F_GETFD), FD_CLOEXEC);
  // Written through the duplicate and read from the same pipe, which shows that both descriptors
  // refer to one open file.
  ASSERT_EQ(w2.write(bytes("d")).unwrap(), 1u);
  u8 b = 0;
  ASSERT_EQ(p.r.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap(), 1u);
  EXPECT_EQ(b, 'd');
}

TEST(FileDesc, DebugWrapsTheOwnedFd) {
  Pipe p = make_pipe();
  String s = format("{:?}"_f, p.r);
  EXPECT_EQ(std::string(s.as_str().as_chars(), s.len()),
            "FileDesc(OwnedFd { fd: " + std::to_string(p.r.as_raw_fd()) + " })");
  // `into_raw_fd` gives up ownership, so the descriptor stays open and the test has to close it.
  int raw = std::move(p.r).into_raw_fd();
  EXPECT_NE(fcntl(raw, F_GETFD), -1);
  close(raw);
}

}  // namespace
