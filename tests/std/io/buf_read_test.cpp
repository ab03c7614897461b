/*
 * Tests reading up to a delimiter, by line and by part on top of fill_buf and consume, and the
 * in-memory SliceReader itself. SliceReader serves fixed bytes, while ChunkedBufRead plays a
 * script of chunks and errors, which puts refills and failures at chosen points. Many tests call
 * the same reader again after a delimiter or an error, because what stays in the reader and in the
 * caller's buffer matters as much as the returned count.
 */
#include "quon/std/io/buf_read.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/std/panic.hpp"
#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

// Hands out its data in the chunks it was given, failing where a chunk is
// an error instead.
class ChunkedBufRead final : public io::BufRead {
 public:
  // When error is set, bytes is ignored and never delivered.
  struct Chunk {
    std::string bytes;
    Option<ErrorKind> error;
  };
  explicit ChunkedBufRead(std::vector<Chunk> chunks) : chunks(std::move(chunks)) {}

  // Serves at most the rest of the current chunk, so a read can be short although more chunks
  // follow. An error from fill_buf is returned before anything is copied.
  io::Result<usize> read(Slice<u8> buf) override {
    Slice<const u8> data = QUON_TRY(fill_buf());
    usize n = std::min(buf.len(), data.len());
    std::memcpy(buf.as_ptr(), data.as_ptr(), n);
    consume(n);
    return Ok(n);
  }
  io::Result<Slice<const u8>> fill_buf() override {
    // Passes over used-up chunks, and over empty ones without an error, because an empty slice
    // would tell the caller that the input has ended.
    while (next < chunks.size() && chunks[next].error.is_none() &&
           offset == chunks[next].bytes.size()) {
      ++next;
      offset = 0;
    }
    if (next == chunks.size()) return Ok(Slice<const u8>());
    // Advancing past the error delivers it once; the next call goes on with the chunk after it.
    if (chunks[next].error.is_some()) return Err(io::Error(chunks[next++].error.unwrap()));
    return Ok(bytes(chunks[next].bytes).slice_from(offset));
  }
  // Only moves the offset and leaves changing chunks to the next fill_buf. n must not exceed what
  // fill_buf returned, since that loop looks for an offset equal to the chunk size.
  void consume(usize n) override { offset += n; }

  std::vector<Chunk> chunks;
  usize next = 0;
  usize offset = 0;
};

using Chunk = ChunkedBufRead::Chunk;

}  // namespace

TEST(ReadUntil, StopsAfterTheDelimiterAndLeavesTheRestBuffered) {
  io::SliceReader r(bytes("ab\ncd"));
  Vec<u8> out;
  EXPECT_EQ(io::read_until(r, '\n', out).unwrap(), 3u);
  EXPECT_EQ(text(out), "ab\n");
  EXPECT_EQ(text(r.remaining()), "cd");
  // The input ends without a delimiter, so the last two bytes are returned as they are and
  // appended to what out already holds. Only the next call returns 0.
  EXPECT_EQ(r.read_until('\n', out).unwrap(), 2u);
  EXPECT_EQ(text(out), "ab\ncd");
  EXPECT_EQ(r.read_until('\n', out).unwrap(), 0u);
}

TEST(ReadUntil, CollectsAcrossRefillsRetriesInterruptionsAndKeepsBytesBeforeAnError) {
  ChunkedBufRead r({{"ab", None}, {"", Some(ErrorKind::Interrupted)}, {"c;d", None}, {"e", None}});
  Vec<u8> out;
  // Takes "ab", retries after the interruption, then takes "c;", which makes 4 bytes.
  EXPECT_EQ(r.read_until(';', out).unwrap(), 4u);
  EXPECT_EQ(text(out), "abc;");

  ChunkedBufRead failing({{"ab", None}, {"", Some(ErrorKind::ConnectionReset)}, {"c\n", None}});
  Vec<u8> got;
  EXPECT_EQ(failing.read_until('\n', got).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(text(got), "ab");  // nothing lost: the bytes before the error are kept
  // The count covers this call alone: "c\n" is 2, although got now holds 4 bytes.
  EXPECT_EQ(failing.read_until('\n', got).unwrap(), 2u);
  EXPECT_EQ(text(got), "abc\n");  // and nothing duplicated
}

TEST(ReadLine, AppendsValidLinesAndRestoresTheStringOnInvalidOnes) {
  io::SliceReader r(bytes("one\ntw\xFFo\nthree"));
  String s = String::from(">");
  EXPECT_EQ(r.read_line(s).unwrap(), 4u);
  EXPECT_EQ(text(s), ">one\n");
  io::Error e = r.read_line(s).unwrap_err();
  EXPECT_EQ(text(format("{}"_f, e)), "stream did not contain valid UTF-8");
  EXPECT_EQ(text(s), ">one\n");
  // The invalid line was consumed even though none of it reached the string, so reading resumes at
  // "three".
  EXPECT_EQ(r.read_line(s).unwrap(), 5u);
  EXPECT_EQ(text(s), ">one\nthree");
}

TEST(ReadLine, ChecksEveryByteWhereverTheInvalidOneSits) {
  struct Case {
    std::string line;
    bool valid;
  };
  // Eight letters put 0xFF at index 8, and sixteen put 0x80 at index 16 with only the newline
  // after it. A hex escape takes in every hex digit that follows, so the character after one must
  // not be a digit or a letter from a to f.
  const Case cases[] = {
      {"abcdefgh\xFFijklmnop\n", false},  // inside the word-at-a-time part
      {"abcdefghijklmnop\x80\n", false},  // in the byte-at-a-time tail
      {"\xC3\xA9t\xC3\xA9 caf\xC3\xA9 na\xC3\xAFve\n", true},
      {"abcdefghijklmnopqrstuvwx\xF0\x9F\x98\x80\n", true},
      {"abcdefghijklmnopqrstuvwx\xF0\x9F\x98\n", false},
      {"\xED\xA0\x80\n", false},  // a surrogate, which is not UTF-8
  };
  for (const Case& c : cases) {
    io::SliceReader r(bytes(c.line));
    String s = String::from(">");
    io::Result<usize> n = r.read_line(s);
    EXPECT_EQ(n.is_ok(), c.valid) << c.line;
    EXPECT_EQ(text(s), c.valid ? ">" + c.line : ">") << c.line;
  }
}

TEST(ReadLine, AnErrorMidLineKeepsTheValidPart) {
  ChunkedBufRead r({{"ab", None}, {"", Some(ErrorKind::TimedOut)}, {"c\n", None}});
  String s;
  // Unlike invalid text, a failed read keeps what came before it, and the next call completes the
  // line.
  EXPECT_EQ(r.read_line(s).unwrap_err().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(text(s), "ab");
  EXPECT_EQ(r.read_line(s).unwrap(), 2u);
  EXPECT_EQ(text(s), "abc\n");
}

TEST(ReadLine, APanickingReaderLeavesTheStringAsItWas) {
  // Half a character, then a panic on the next refill.
  struct Panicking final : io::BufRead {
    io::Result<usize> read(Slice<u8>) override { return Ok(usize{0}); }
    io::Result<Slice<const u8>> fill_buf() override {
      // The first refill gives three bytes ending in half a character; once they are consumed, the
      // next one panics.
      if (served) quon::core::panicking::panic("reader panicked", Location{});
      return Ok(bytes("ab\xC3"));
    }
    void consume(usize) override { served = true; }
    bool served = false;
  } r;
  String s = String::from("x");
  // The empty hook keeps the expected panic out of the test output, and it is taken out again
  // afterwards.
  quon::std::panic::set_hook([](const quon::core::panic::PanicInfo&) {});
  bool panicked = quon::std::panic::catch_unwind([&] { (void)r.read_line(s); }).is_err();
  (void)quon::std::panic::take_hook();
  EXPECT_TRUE(panicked);
  EXPECT_EQ(text(s), "x");  // not "xab\xC3": the string stays valid UTF-8
}

TEST(Lines, StripsLineEndsAndReportsErrors) {
  io::SliceReader r(bytes("a\r\nb\n\nc\rd\ne"));
  std::vector<std::string> got;
  for (io::Result<String>& line : io::lines(r)) got.push_back(text(std::move(line).unwrap()));
  // One "\n" or "\r\n" is removed per line. The lone "\r" in "c\rd" stays, an empty line gives an
  // empty string, and "e" counts although no newline ends it.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c\rd", "e"}));

  io::Lines<ChunkedBufRead> failing = io::lines(ChunkedBufRead({{"x", Some(ErrorKind::Other)}}));
  EXPECT_EQ(failing.next().unwrap().unwrap_err().kind(), ErrorKind::Other);
  // The error used up the only chunk, so the iterator then finds the end of the input.
  EXPECT_TRUE(failing.next().is_none());
}

TEST(Split, YieldsThePartsWithoutTheDelimiter) {
  std::vector<std::string> got;
  for (io::Result<Vec<u8>>& part : io::split(io::SliceReader(bytes("a,,bc,")), ','))
    got.push_back(text(std::move(part).unwrap()));
  // Two commas in a row give an empty part, but the comma at the very end does not start another
  // one.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "", "bc"}));
}

TEST(SliceReader, ReadsFromTheFront) {
  io::SliceReader r(bytes("abcdef"));
  u8 two[2];
  EXPECT_EQ(r.read(two).unwrap(), 2u);
  u8 a[1], b[2];
  io::IoSliceMut bufs[] = {io::IoSliceMut(a), io::IoSliceMut(b)};
  // After "ab" is gone, "c" fills the first buffer and "de" the second, 3 bytes in one call.
  EXPECT_EQ(r.read_vectored(bufs).unwrap(), 3u);
  EXPECT_EQ(text(Slice<const u8>(b)), "de");
  u8 four[4];
  // Only "f" is left for a request of four bytes, and the failed call still uses it up.
  EXPECT_EQ(r.read_exact(four).unwrap_err().kind(), ErrorKind::UnexpectedEof);
  EXPECT_TRUE(r.remaining().is_empty());
  r.consume(10);  // past the end: clamped
  EXPECT_EQ(r.read(two).unwrap(), 0u);
}
