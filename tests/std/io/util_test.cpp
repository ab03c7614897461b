/*
 * Checks the three trivial streams: one that is always at its end, one that yields a single byte
 * value forever, and one that discards what it is given. Each is driven through both its own calls
 * and the shared ones built on them, such as read_exact, read_to_end and write_fmt.
 */
#include "quon/std/io/util.hpp"

#include <gtest/gtest.h>

#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;
using io::SeekFrom;

TEST(Empty, HasNoDataAndSeeksToZero) {
  io::Empty e = io::empty();
  u8 buf[4];
  EXPECT_EQ(e.read(buf).unwrap(), 0u);
  Vec<u8> v;
  EXPECT_EQ(e.read_to_end(v).unwrap(), 0u);
  EXPECT_EQ(v.capacity(), 0u);  // nothing allocated
  String s;
  EXPECT_EQ(e.read_line(s).unwrap(), 0u);
  EXPECT_EQ(e.read_exact(buf).unwrap_err().kind(), ErrorKind::UnexpectedEof);
  EXPECT_TRUE(e.fill_buf().unwrap().is_empty());
  // The offset would land before the start of ordinary data; here it is ignored and the position
  // stays 0.
  EXPECT_EQ(e.seek(SeekFrom::End(-5)).unwrap(), 0u);
  EXPECT_EQ(e.stream_position().unwrap(), 0u);
  EXPECT_TRUE(e.rewind().is_ok());
}

TEST(Repeat, FillsEveryBufferAndNeverEnds) {
  io::Repeat r = io::repeat(7);
  u8 buf[5] = {};
  EXPECT_EQ(r.read(buf).unwrap(), 5u);
  for (u8 b : buf) EXPECT_EQ(b, 7);

  u8 storage[16];
  // The storage starts out as uninitialised, so an init_len of 16 afterwards comes from the fill
  // alone.
  io::BorrowedBuf bb = io::BorrowedBuf::uninit(storage, sizeof storage);
  ASSERT_TRUE(r.read_buf(bb.unfilled()).is_ok());
  EXPECT_EQ(bb.len(), 16u);
  EXPECT_EQ(bb.init_len(), 16u);
  EXPECT_EQ(storage[15], 7);

  u8 x[2], y[3];
  io::IoSliceMut bufs[] = {io::IoSliceMut(x), io::IoSliceMut(y)};
  // Both buffers are filled in one call: 2 + 3 bytes.
  EXPECT_EQ(r.read_vectored(bufs).unwrap(), 5u);
  Vec<u8> v;
  // Reading to the end can't finish on an endless stream, so it has to report an error.
  EXPECT_EQ(r.read_to_end(v).unwrap_err().kind(), ErrorKind::OutOfMemory);
}

TEST(Sink, AcceptsEverything) {
  io::Sink s = io::sink();
  EXPECT_EQ(s.write(bytes("abc")).unwrap(), 3u);
  io::IoSlice parts[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cde"))};
  EXPECT_EQ(s.write_vectored(parts).unwrap(), 5u);
  EXPECT_TRUE(io::write_fmt(s, "{}"_f, 42).is_ok());
  EXPECT_TRUE(s.flush().is_ok());
}

TEST(TrivialStreams, DebugForms) {
  EXPECT_EQ(text(format("{:?}"_f, io::empty())), "Empty { .. }");
  EXPECT_EQ(text(format("{:?}"_f, io::repeat(1))), "Repeat { .. }");
  EXPECT_EQ(text(format("{:?}"_f, io::sink())), "Sink { .. }");
  EXPECT_EQ(
      text(format("{:?} {:?} {:?}"_f, SeekFrom::Start(3), SeekFrom::End(-2), SeekFrom::Current(0))),
      "Start(3) End(-2) Current(0)");
  EXPECT_EQ(text(format("{:#?}"_f, SeekFrom::Start(3))), "Start(\n    3,\n)");
}
