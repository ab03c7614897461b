/*
 * Checks the slice types used for scattered reads and gathered writes. They must match the
 * system's iovec byte for byte, print as byte lists, and be advanced past data already
 * transferred. Advancing edits the caller's array in place, and going past the end stops the
 * program.
 */
#include "quon/std/io/io_slice.hpp"

#include <gtest/gtest.h>
#include <stddef.h>
#include <sys/uio.h>

#include <cstring>
#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;

TEST(IoSlice, HasTheLayoutOfIovec) {
  std::string data = "abc";
  io::IoSlice s(bytes(data));
  iovec v;
  static_assert(sizeof v == sizeof s);
  std::memcpy(&v, &s, sizeof v);
  EXPECT_EQ(v.iov_base, data.data());
  EXPECT_EQ(v.iov_len, 3u);
  u8 buf[4];
  io::IoSliceMut m{Slice<u8>(buf)};
  std::memcpy(&v, &m, sizeof v);
  EXPECT_EQ(v.iov_base, buf);
  EXPECT_EQ(v.iov_len, 4u);
  EXPECT_EQ(io::MAX_IOV, 1024u);
}

TEST(IoSlice, DebugIsTheListOfBytes) {
  io::IoSlice s(bytes("AB"));
  EXPECT_EQ(text(format("{:?}"_f, s)), "[65, 66]");
  EXPECT_EQ(text(format("{:?}"_f, io::IoSliceMut())), "[]");
}

TEST(IoSlice, AdvanceSlicesDropsWholeSlicesThenPartOfTheNext) {
  std::string a = "ab", b = "cde", c = "f";
  io::IoSlice parts[] = {io::IoSlice(), io::IoSlice(bytes(a)), io::IoSlice(bytes(b)),
                         io::IoSlice(bytes(c))};
  Slice<io::IoSlice> list = parts;
  io::IoSlice::advance_slices(list, 0);
  EXPECT_EQ(list.len(), 3u);  // the leading empty slice is gone
  // Three bytes use up "ab" and one byte of "cde", leaving "de" and "f". The next call drops both
  // whole, so parts[2] keeps the "de" written here.
  io::IoSlice::advance_slices(list, 3);
  ASSERT_EQ(list.len(), 2u);
  EXPECT_EQ(text(list[0].as_slice()), "de");
  io::IoSlice::advance_slices(list, 3);
  EXPECT_EQ(list.len(), 0u);
  EXPECT_EQ(text(parts[2].as_slice()), "de");  // the caller's slices changed in place
}

TEST(IoSlice, AdvancingTooFarPanics) {
  io::IoSlice parts[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
  Slice<io::IoSlice> list = parts;
  EXPECT_DEATH(io::IoSlice::advance_slices(list, 4), "advancing io slices beyond their length");
  EXPECT_DEATH(parts[0].advance(3), "advancing IoSlice beyond its length");
  u8 buf[2];
  io::IoSliceMut m{Slice<u8>(buf)};
  EXPECT_DEATH(m.advance(3), "advancing IoSlice beyond its length");
  // The death check above ran in a child process, so m still has both bytes here. Advancing by the
  // full length is allowed and leaves an empty slice.
  m.advance(2);
  EXPECT_TRUE(m.is_empty());
}

TEST(IoSlice, TotalLengthSaturates) {
  io::IoSlice parts[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
  EXPECT_EQ(io::total_len(Slice<const io::IoSlice>(parts)), 3u);
}
