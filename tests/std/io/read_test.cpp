/*
 * Drives the reading operations with readers that follow a script of short reads, interruptions,
 * failures and false byte counts. The checks look at the result, at what the caller's buffer holds
 * afterwards and at times at the sizes requested from the reader. Interrupted reads are retried
 * out of the caller's sight, while other errors are returned. A reader that reports more bytes
 * than it was offered causes a panic. Borrowed buffers are also tested on their own, with filled
 * and initialised lengths tracked separately.
 */
#include "quon/std/io/read.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

std::string display(const io::Error& e) { return text(format("{}"_f, e)); }

}  // namespace

TEST(ReadToEnd, GrowsAnEmptyBufferByTheProbeSize) {
  ScriptedReader r("abcde");
  Vec<u8> buf;
  EXPECT_EQ(r.read_to_end(buf).unwrap(), 5u);
  EXPECT_EQ(text(buf), "abcde");
  EXPECT_EQ(buf.capacity(), 32u);
}

TEST(ReadToEnd, ProbesBeforeGrowingAnExactlySizedBuffer) {
  ScriptedReader exact("abcde");
  Vec<u8> buf = Vec<u8>::with_capacity(5);
  EXPECT_EQ(exact.read_to_end(buf).unwrap(), 5u);
  EXPECT_EQ(buf.capacity(), 5u);  // the probe read 0: no reallocation
  // The first request offers the 5 spare bytes. With the buffer then full, a separate 32-byte
  // request looks for the end of the stream, so a buffer of just the right size need not grow.
  EXPECT_EQ(exact.requests, (std::vector<usize>{5, 32}));

  ScriptedReader one_more("abcdef");
  Vec<u8> buf2 = Vec<u8>::with_capacity(5);
  EXPECT_EQ(one_more.read_to_end(buf2).unwrap(), 6u);
  EXPECT_EQ(text(buf2), "abcdef");
  EXPECT_GT(buf2.capacity(), 5u);
  ASSERT_EQ(one_more.requests.size(), 3u);  // 5, the probe (reads 1), then 0 at the end
  EXPECT_EQ(one_more.requests[1], 32u);
}

TEST(ReadToEnd, AppendsAfterExistingBytesAndCountsOnlyNewOnes) {
  // The 100 bytes arrive as 7, an interruption, 1 and then the rest. The 4 bytes of "head" stay in
  // front and are not counted.
  ScriptedReader r(std::string(100, 'x'), {Step::up_to(7), Step::interrupted(), Step::up_to(1)});
  Vec<u8> buf = Vec<u8>::from(Str("head"));
  EXPECT_EQ(r.read_to_end(buf).unwrap(), 100u);
  EXPECT_EQ(text(buf), "head" + std::string(100, 'x'));
}

TEST(ReadToEnd, AnErrorKeepsTheBytesReadBeforeIt) {
  ScriptedReader r("0123456789abc", {Step::up_to(10), Step::fail(ErrorKind::BrokenPipe)});
  Vec<u8> buf;
  io::Error e = r.read_to_end(buf).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(text(buf), "0123456789");

  // Unlike an interruption, WouldBlock is returned to the caller, who still finds the byte read
  // before it.
  ScriptedReader wb("ab", {Step::up_to(1), Step::would_block()});
  Vec<u8> buf2;
  EXPECT_EQ(wb.read_to_end(buf2).unwrap_err().kind(), ErrorKind::WouldBlock);
  EXPECT_EQ(text(buf2), "a");
}

TEST(ReadToEnd, NeverZeroesTheSameSpareBytesTwice) {
  Scribbler r(6);
  // With room for 64 bytes and only 6 to read, the buffer has no need to grow, so spare bytes
  // cleared for one read are still there for the next and must not be cleared again.
  Vec<u8> buf = Vec<u8>::with_capacity(64);
  EXPECT_EQ(r.read_to_end(buf).unwrap(), 6u);
  EXPECT_FALSE(r.rezeroed);
  EXPECT_EQ(text(buf), std::string(6, '\xAA'));
}

TEST(ReadToEnd, AReaderClaimingMoreThanItsBufferPanics) {
  ScriptedReader r("abc", {Step::claim(4096)});
  Vec<u8> buf;
  EXPECT_DEATH((void)r.read_to_end(buf),
               "a reader reported reading 4096 bytes into a buffer of 32");
  // Here the false count comes in the probe, after the buffer was filled exactly. It is one more
  // than the 32 bytes offered, so the limit is tested at its edge.
  ScriptedReader probe("abcde", {Step::up_to(5), Step::claim(33)});
  Vec<u8> exact = Vec<u8>::with_capacity(5);
  EXPECT_DEATH((void)probe.read_to_end(exact),
               "a reader reported reading 33 bytes into a buffer of 32");
}

TEST(ReadToString, InvalidBytesLeaveTheStringAsItWas) {
  // The leading 'a' is valid by itself, but the new bytes are accepted or dropped as a whole, so
  // it does not stay behind.
  ScriptedReader r("a\xFF");
  String s = String::from("kept");
  io::Error e = r.read_to_string(s).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidData);
  EXPECT_EQ(display(e), "stream did not contain valid UTF-8");
  EXPECT_EQ(text(s), "kept");
}

TEST(ReadToString, AReadErrorAfterValidTextKeepsTheText) {
  // The first 3 bytes are 'h' and the complete two-byte character, so the text is valid when the
  // error arrives and is kept.
  ScriptedReader r("h\xC3\xA9llo", {Step::up_to(3), Step::fail(ErrorKind::ConnectionReset)});
  String s = String::from(">");
  EXPECT_EQ(r.read_to_string(s).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(text(s), ">h\xC3\xA9");

  // An error that cuts a character in two: the error wins and the text goes.
  ScriptedReader cut("h\xC3\xA9llo", {Step::up_to(2), Step::fail(ErrorKind::ConnectionReset)});
  String t;
  EXPECT_EQ(cut.read_to_string(t).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(text(t), "");
}

TEST(ReadExact, FillsThroughShortReadsAndInterruptions) {
  // Four bytes are gathered as 1, an interruption, 2 and then 1 more, so the request shrinks to
  // what is still missing.
  ScriptedReader r("abcdef", {Step::up_to(1), Step::interrupted(), Step::up_to(2)});
  u8 buf[4];
  ASSERT_TRUE(r.read_exact(buf).is_ok());
  EXPECT_EQ(text(Slice<const u8>(buf)), "abcd");
}

TEST(ReadExact, EndOfStreamFailsWithTheConstantError) {
  ScriptedReader r("abc");
  u8 buf[4];
  io::Error e = r.read_exact(buf).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(display(e), "failed to fill whole buffer");

  // The reader's own error must come through unchanged and not be turned into UnexpectedEof,
  // although the buffer was left short here too.
  ScriptedReader failing("abc", {Step::up_to(1), Step::fail(ErrorKind::TimedOut)});
  EXPECT_EQ(failing.read_exact(buf).unwrap_err().kind(), ErrorKind::TimedOut);

  ScriptedReader liar("abc", {Step::claim(5)});
  EXPECT_DEATH((void)liar.read_exact(buf), "a reader reported reading 5 bytes into a buffer of 4");
}

TEST(ReadBuf, TheSharedFormZeroesOnceThenReads) {
  ScriptedReader r("xyz");
  u8 storage[8];
  // A non-zero pattern makes the clearing visible: after 3 bytes are read, storage[3] must be 0
  // and not 0x55. All 8 bytes then count as initialised, though only 3 are filled.
  std::memset(storage, 0x55, sizeof storage);
  io::BorrowedBuf buf = io::BorrowedBuf::uninit(storage, sizeof storage);
  ASSERT_TRUE(r.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(text(buf.filled()), "xyz");
  EXPECT_EQ(buf.init_len(), 8u);
  EXPECT_EQ(storage[3], 0);  // zeroed, not left as it was
  EXPECT_EQ(text(format("{:?}"_f, buf)), "BorrowedBuf { init: 8, filled: 3, capacity: 8 }");
}

TEST(ReadVectored, TheSharedFormReadsIntoTheFirstNonEmptySlice) {
  ScriptedReader r("abcdef");
  u8 a[2], b[3];
  // The empty first slice is skipped. Reading stops once the 2 bytes of a are full, although b has
  // room and the stream has more data.
  io::IoSliceMut bufs[] = {io::IoSliceMut(), io::IoSliceMut(a), io::IoSliceMut(b)};
  EXPECT_EQ(r.read_vectored(bufs).unwrap(), 2u);
  EXPECT_EQ(text(Slice<const u8>(a)), "ab");
}

TEST(BytesAdapter, YieldsEachByteRetriesInterruptionsAndStopsAtTheEnd) {
  // The interruption is retried within the first call, which yields 'a'. The failure is an item of
  // its own and does not end the iteration: 'b' still follows, then the end.
  ScriptedReader r("ab", {Step::interrupted(), Step::up_to(1), Step::fail(ErrorKind::Other)});
  io::Bytes<ScriptedReader&> it = io::bytes(r);
  EXPECT_EQ(it.next().unwrap().unwrap(), 'a');
  EXPECT_EQ(it.next().unwrap().unwrap_err().kind(), ErrorKind::Other);
  EXPECT_EQ(it.next().unwrap().unwrap(), 'b');
  EXPECT_TRUE(it.next().is_none());

  io::SliceReader source(bytes("xyz"));
  std::string seen;
  for (io::Result<u8>& b : io::bytes(source)) seen.push_back(char(b.unwrap()));
  EXPECT_EQ(seen, "xyz");
}

TEST(BorrowedCursor, AppendsAdvancesAndRefusesMoreThanItsCapacity) {
  u8 storage[6] = {};
  io::BorrowedBuf buf{Slice<u8>(storage)};
  io::BorrowedCursor c = buf.unfilled();
  c.append(bytes("ab"));
  EXPECT_EQ(c.written(), 2u);
  EXPECT_EQ(c.capacity(), 4u);
  // The nested cursor counts from where it was created, at offset 2. After "cd" it reports 2
  // written, while the outer cursor, which started at 0, reports 4.
  io::BorrowedCursor inner = c.reborrow();
  EXPECT_EQ(inner.write(bytes("cd")).unwrap(), 2u);
  EXPECT_EQ(inner.written(), 2u);
  EXPECT_EQ(c.written(), 4u);
  EXPECT_EQ(text(buf.filled()), "abcd");
  EXPECT_EQ(text(format("{:?}"_f, inner)),
            "BorrowedCursor { buf: BorrowedBuf { init: 6, filled: 4, capacity: 6 }, start: 2 }");
  // Two bytes are left, so three are refused whole instead of being cut short. The death checks
  // run in child processes and leave this buffer unchanged.
  EXPECT_DEATH(c.append(bytes("xyz")),
               "assertion failed: self\\.capacity\\(\\) >= buf\\.len\\(\\)");
  EXPECT_DEATH((void)c.write(bytes("xyz")),
               "assertion failed: self\\.capacity\\(\\) >= buf\\.len\\(\\)");
  EXPECT_DEATH(c.advance(3), "assertion failed: self\\.capacity\\(\\) >= n");
  // Clearing forgets the filled bytes but not that all 6 were initialised, so they need not be
  // zeroed again.
  buf.clear();
  EXPECT_EQ(buf.len(), 0u);
  EXPECT_EQ(buf.init_len(), 6u);
}
