/*
 * Checks what values feed to a hasher instead of the hash that comes out. `fed` runs a value
 * through a fresh Recorder and returns its log, in which each write leaves one entry naming its
 * width. Comparing logs therefore pins the order, integer widths and delimiters.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quon/core/hash.hpp"
#include "quon/prelude.hpp"
#include "quon/std/ffi/os_str.hpp"

using namespace quon::prelude;
namespace hash = quon::core::hash;

namespace {

// Records what a value feeds, with the width of each integer write.
struct Recorder {
  std::vector<std::string> log;
  void write(Slice<const u8> b) {
    log.push_back("bytes:" + std::string(b.as_ptr(), b.as_ptr() + b.len()));
  }
  void write_u8(u8 x) { log.push_back("u8:" + std::to_string(x)); }
  void write_u16(u16 x) { log.push_back("u16:" + std::to_string(x)); }
  void write_u32(u32 x) { log.push_back("u32:" + std::to_string(x)); }
  void write_u64(u64 x) { log.push_back("u64:" + std::to_string(x)); }
  // Logged as high half, then low half, since std::to_string has no 128-bit overload.
  void write_u128(u128 x) {
    log.push_back("u128:" + std::to_string(static_cast<u64>(x >> 64)) + "," +
                  std::to_string(static_cast<u64>(x)));
  }
  void write_usize(usize x) { log.push_back("usize:" + std::to_string(x)); }
  u64 finish() const { return log.size(); }
};
static_assert(hash::Hasher<Recorder>);

template <class T>
std::vector<std::string> fed(const T& value) {
  Recorder r;
  hash::hash(value, r);
  return r.log;
}
using Log = std::vector<std::string>;

}  // namespace

TEST(Hash, IntegersFeedTheirWidthSignedAsUnsigned) {
  EXPECT_EQ(fed(u8{7}), Log{"u8:7"});
  // The bits are kept and read as unsigned: -1 becomes 65535 in 16 bits.
  EXPECT_EQ(fed(i16{-1}), Log{"u16:65535"});
  EXPECT_EQ(fed(i32{-2}), Log{"u32:4294967294"});
  EXPECT_EQ(fed(u64{5}), Log{"u64:5"});
  // A usize value is fed as a u64; write_usize shows up for lengths, as below.
  EXPECT_EQ(fed(usize{6}), Log{"u64:6"});
  EXPECT_EQ(fed(true), Log{"u8:1"});
  EXPECT_EQ(fed(static_cast<i128>(-1)), Log{"u128:18446744073709551615,18446744073709551615"});
  EXPECT_EQ(fed(Char(U'é')), Log{"u32:233"});
}

// Text ends in 0xFF and sequences start with their length, so neither
// run into what follows.
TEST(Hash, TextAndSequencesAreDelimited) {
  EXPECT_EQ(fed(Str("ab")), (Log{"bytes:ab", "u8:255"}));
  EXPECT_EQ(fed(String::from("ab")), fed(Str("ab")));
  EXPECT_NE(fed(std::make_tuple(Str("ab"), Str("c"))), fed(std::make_tuple(Str("a"), Str("bc"))));

  Vec<u16> v;
  v.push(1);
  v.push(0x0302);
  // The elements go in as one block of little-endian bytes, 0x0302 as 02 03. The explicit length
  // 10, 6 for "bytes:" plus 4, keeps the zero byte from ending the string.
  EXPECT_EQ(fed(v), (Log{"usize:2", std::string("bytes:\x01\x00\x02\x03", 10)}));
  EXPECT_EQ(fed(v.as_slice()), fed(v));
  Vec<Str> words;
  words.push("x");
  // Text elements are fed one by one, each with its own 255.
  EXPECT_EQ(fed(words), (Log{"usize:1", "bytes:x", "u8:255"}));
  EXPECT_EQ(fed(std::make_pair(u8{1}, Str("y"))), (Log{"u8:1", "bytes:y", "u8:255"}));

  quon::std::ffi::OsStr os(Str("ab"));
  // Unlike Str, an OsStr has its length in front and no 255 behind.
  EXPECT_EQ(fed(os), (Log{"usize:2", "bytes:ab"}));
  EXPECT_EQ(fed(quon::std::ffi::OsString::from(os)), fed(os));
}
