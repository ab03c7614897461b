/*
 * Drives io::BufReader over scripted inner readers and checks both what the caller receives and
 * what stays buffered. A small request is served from the buffer, which is refilled by one inner
 * read of up to the capacity; a request at least as large as the capacity goes straight to the
 * inner reader when nothing is buffered. The scripts force short reads, errors and false counts at
 * chosen points, so the steps of each test depend on the state left by the ones before. get_ref()
 * exposes the inner reader's records, such as the sizes it was asked for.
 */
#include "quon/std/io/buffered/buf_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

std::string display(const io::Error& e) { return text(format("{}"_f, e)); }

// Reads uninitialised memory directly, as a descriptor does, but claims to
// have filled more than it was offered.
struct OverAdvancing final : io::Read {
  io::Result<usize> read(Slice<u8> buf) override { return Ok(buf.len()); }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override {
    // One past the capacity trips the cursor's own check, so the panic comes from advance() and
    // not from a test of the returned count.
    cursor.advance(cursor.capacity() + 1);
    return Ok();
  }
};

// Builds a fresh reader on each call, so the stream never ends and each large enough read yields
// "xyz" again.
struct Named final : io::Read {
  io::Result<usize> read(Slice<u8> buf) override { return ScriptedReader("xyz").read(buf); }
};

}  // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// enclosing its template, and ahead of the test that formats a BufReader<Named>.
template <>
struct quon::core::fmt::Debug<Named> {
  static Result fmt(const Named&, Formatter& f) { return f.write_str("Named"); }
};

TEST(BufReader, ReadsOfAWholeBufferOrMoreBypassIt) {
  std::string data(20000, 'q');
  io::BufReader<ScriptedReader> r(8192, ScriptedReader(data));
  std::string out(8192, '\0');
  Slice<u8> big = Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(out.data()), 8192);
  EXPECT_EQ(r.read(big).unwrap(), 8192u);
  EXPECT_TRUE(r.buffer().is_empty());  // straight to the caller

  // One byte below the capacity is enough to go through the buffer: the refill asks for 8192, 8191
  // are copied out and 1 stays behind. Hence two inner requests of the same size.
  Slice<u8> less = big.slice_to(8191);
  EXPECT_EQ(r.read(less).unwrap(), 8191u);
  EXPECT_EQ(r.buffer().len(), 1u);  // the buffer was filled first
  EXPECT_EQ(r.get_ref().requests, (std::vector<usize>{8192, 8192}));
}

TEST(BufReader, ServesSmallReadsFromOneRefill) {
  // The single refill takes "abcdefgh"; reads of 1 and 3 bytes then leave "efgh" without touching
  // the inner reader again.
  io::BufReader<ScriptedReader> r(8, ScriptedReader("abcdefghij"));
  u8 one[1], three[3];
  EXPECT_EQ(r.read(one).unwrap(), 1u);
  EXPECT_EQ(r.read(three).unwrap(), 3u);
  EXPECT_EQ(text(Slice<const u8>(three)), "bcd");
  EXPECT_EQ(text(r.buffer()), "efgh");
  EXPECT_EQ(r.get_ref().requests.size(), 1u);
  r.consume(100);  // clamped to what is buffered
  EXPECT_TRUE(r.buffer().is_empty());
  EXPECT_EQ(text(r.fill_buf().unwrap()), "ij");
  EXPECT_EQ(r.capacity(), 8u);
}

TEST(BufReader, ZeroesItsBlockAtMostOnce) {
  // The block has to remember across refills which bytes are already initialised; forgetting it
  // would show up as rezeroed after one of these one-byte reads.
  io::BufReader<Scribbler> r(64, Scribbler(5));
  u8 one[1];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.read(one).unwrap(), 1u);
  EXPECT_EQ(r.read(one).unwrap(), 0u);
  EXPECT_FALSE(r.get_ref().rezeroed);
}

TEST(BufReader, ARefillErrorIsReturnedAndLeavesTheBufferEmpty) {
  // The first refill brings "ab", which the read uses up, so the next fill_buf must go to the
  // inner reader and meets the error. The failure costs no data: the call after it gets "cdef".
  io::BufReader<ScriptedReader> r(4,
                                  ScriptedReader("abcdef", {Step::up_to(2), Step::would_block()}));
  u8 buf[2];
  EXPECT_EQ(r.read(buf).unwrap(), 2u);
  EXPECT_EQ(r.fill_buf().unwrap_err().kind(), ErrorKind::WouldBlock);
  EXPECT_TRUE(r.buffer().is_empty());
  EXPECT_EQ(text(r.fill_buf().unwrap()), "cdef");
}

TEST(BufReader, ReadExactUsesTheBufferOrFallsBackToTheLoop) {
  // The first refill holds "abc". Two bytes come from it directly, while five exceed the remaining
  // "c" and are gathered by repeated reads. That leaves "h", too little for the last request of
  // two.
  io::BufReader<ScriptedReader> r(4, ScriptedReader("abcdefgh", {Step::up_to(3)}));
  u8 two[2], five[5];
  ASSERT_TRUE(r.read_exact(two).is_ok());
  ASSERT_TRUE(r.read_exact(five).is_ok());
  EXPECT_EQ(text(Slice<const u8>(five)), "cdefg");
  EXPECT_EQ(display(r.read_exact(two).unwrap_err()), "failed to fill whole buffer");
}

TEST(BufReader, ReadToEndTakesTheBufferedBytesFirst) {
  io::BufReader<ScriptedReader> r(4, ScriptedReader("abcdefghij"));
  u8 one[1];
  EXPECT_EQ(r.read(one).unwrap(), 1u);
  Vec<u8> out = Vec<u8>::from(Str(">"));
  // The count covers what this call appended: 3 buffered bytes and 6 from the inner reader,
  // without the ">" already in the vector.
  EXPECT_EQ(r.read_to_end(out).unwrap(), 9u);
  EXPECT_EQ(text(out), ">bcdefghij");

  io::BufReader<ScriptedReader> failing(
      4, ScriptedReader("abcdef", {Step::up_to(4), Step::fail(ErrorKind::Other)}));
  EXPECT_EQ(failing.read(one).unwrap(), 1u);
  Vec<u8> got;
  EXPECT_EQ(failing.read_to_end(got).unwrap_err().kind(), ErrorKind::Other);
  EXPECT_EQ(text(got), "bcd");  // the buffered bytes stay appended
}

TEST(BufReader, ReadToStringAppendsOnlyCompleteValidText) {
  // The literal is split because a hex escape takes as many hex digits as follow, and "cd" would
  // otherwise be read as part of it.
  io::BufReader<ScriptedReader> r(4, ScriptedReader("ab\xFF"
                                                    "cd"));
  String s = String::from("x");
  EXPECT_EQ(display(r.read_to_string(s).unwrap_err()), "stream did not contain valid UTF-8");
  EXPECT_EQ(text(s), "x");

  io::BufReader<ScriptedReader> empty_target(4, ScriptedReader("ab\xFF"));
  String t;
  EXPECT_EQ(empty_target.read_to_string(t).unwrap_err().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(text(t), "");

  io::BufReader<ScriptedReader> failing(
      4, ScriptedReader("abcdef", {Step::up_to(4), Step::fail(ErrorKind::Other)}));
  String u = String::from("x");
  EXPECT_EQ(failing.read_to_string(u).unwrap_err().kind(), ErrorKind::Other);
  EXPECT_EQ(text(u), "x");  // an error appends nothing to a non-empty string

  io::BufReader<ScriptedReader> ok(4, ScriptedReader("h\xC3\xA9llo"));
  String v = String::from(">");
  // Counted in bytes, not characters: the two-byte letter makes "h\xC3\xA9llo" 6 long.
  EXPECT_EQ(ok.read_to_string(v).unwrap(), 6u);
  EXPECT_EQ(text(v), ">h\xC3\xA9llo");
}

TEST(BufReader, ReadVectoredCopiesIntoTheSlicesInOrderOrBypasses) {
  io::BufReader<ScriptedReader> r(8, ScriptedReader("abcdefghijklmnopqrstuvwxyz"));
  u8 a[3], b[10];
  io::IoSliceMut bufs[] = {io::IoSliceMut(a), io::IoSliceMut(), io::IoSliceMut(b)};
  // 13 bytes asked for, at least the capacity: the inner reader's own
  // vectored read, which fills the first slice.
  EXPECT_EQ(r.read_vectored(bufs).unwrap(), 3u);
  EXPECT_TRUE(r.buffer().is_empty());
  u8 c[2], d[2];
  // Four bytes are below the capacity of 8, so the refill loads "defghijk" and the first half is
  // spread over the two slices.
  io::IoSliceMut small[] = {io::IoSliceMut(c), io::IoSliceMut(d)};
  EXPECT_EQ(r.read_vectored(small).unwrap(), 4u);
  EXPECT_EQ(text(Slice<const u8>(c)) + text(Slice<const u8>(d)), "defg");
  EXPECT_EQ(text(r.buffer()), "hijk");
}

TEST(BufReader, ReadBufCopiesOrBypasses) {
  io::BufReader<ScriptedReader> r(4, ScriptedReader("abcdefgh"));
  u8 storage[2];
  io::BorrowedBuf small = io::BorrowedBuf::uninit(storage, 2);
  ASSERT_TRUE(r.read_buf(small.unfilled()).is_ok());
  EXPECT_EQ(text(small.filled()), "ab");
  EXPECT_EQ(text(r.buffer()), "cd");
  // The buffer has to be empty for the next read to bypass it; with "cd" still waiting, those
  // bytes would have to come first.
  r.consume(2);
  u8 wide[6];
  io::BorrowedBuf big = io::BorrowedBuf::uninit(wide, 6);
  ASSERT_TRUE(r.read_buf(big.unfilled()).is_ok());
  EXPECT_EQ(text(big.filled()), "efgh");  // straight from the inner reader
  EXPECT_TRUE(r.buffer().is_empty());
}

TEST(BufReader, LinesComeOutWholeAcrossRefills) {
  io::BufReader<ScriptedReader> r(
      3, ScriptedReader("first\nsecond\nlast", {Step::up_to(1), Step::interrupted()}));
  String s;
  // The first refill delivers just "f" and the next is interrupted, so the line is pieced together
  // over several refills. Each call appends to the same string, and the counts 6, 7 and 4 include
  // the newline where there is one; 0 marks the end.
  EXPECT_EQ(r.read_line(s).unwrap(), 6u);
  EXPECT_EQ(r.read_line(s).unwrap(), 7u);
  EXPECT_EQ(r.read_line(s).unwrap(), 4u);
  EXPECT_EQ(r.read_line(s).unwrap(), 0u);
  EXPECT_EQ(text(s), "first\nsecond\nlast");
}

TEST(BufReader, BrokenReadersPanicInsteadOfOverrunningTheBuffer) {
  io::BufReader<ScriptedReader> liar(4, ScriptedReader("abc", {Step::claim(5)}));
  // The body runs in a child process, so the panic does not disturb this one. The pattern is a
  // regular expression, which is why the parentheses and the dot below are escaped.
  EXPECT_DEATH((void)liar.fill_buf(), "a reader reported reading 5 bytes into a buffer of 4");
  io::BufReader<OverAdvancing> over(4, OverAdvancing{});
  EXPECT_DEATH((void)over.fill_buf(), "assertion failed: self\\.capacity\\(\\) >= n");
}

TEST(BufReader, ZeroForeverIsTheEndOfTheStream) {
  io::BufReader<io::Empty> r(4, io::empty());
  String s;
  EXPECT_EQ(r.read_line(s).unwrap(), 0u);
  Vec<u8> v;
  EXPECT_EQ(r.read_to_end(v).unwrap(), 0u);
}

TEST(BufReader, DebugShowsTheReaderAndTheBufferFill) {
  io::BufReader<Named> r(8, Named{});
  EXPECT_EQ(text(format("{:?}"_f, r)), "BufReader { reader: Named, buffer: 0/8 }");
  u8 one[1];
  EXPECT_EQ(r.read(one).unwrap(), 1u);
  // The first figure counts unread bytes: three were loaded and one was handed out.
  EXPECT_EQ(text(format("{:?}"_f, r)), "BufReader { reader: Named, buffer: 2/8 }");
  Named inner = std::move(r).into_inner();
  (void)inner;
}
