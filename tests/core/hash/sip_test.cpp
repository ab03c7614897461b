/*
 * Checks the incremental SipHash hashers against fixed vectors and against `reference`, which pads
 * and hashes a whole message at once. `hash_split` drives both comparisons: it feeds a message in
 * chunks and finishes, so a result that depends on the chunk borders fails. Integer writes are
 * compared with the hash of the same bytes laid out in a buffer. The last tests cover writing
 * after finish and the Debug text, which must hide key material.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/num/random.hpp"
#include "quon/core/hash.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::hash::sip::SipHasher;
using quon::core::hash::sip::SipHasher13;
using quon::core::hash::sip::SipHasher24;

namespace {

// The published SipHash-2-4 vectors: key 00 01 .. 0f, message 00 01 .. (n-1).
constexpr u64 VECTORS_24[64] = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d,
    0xcf2794e0277187b7, 0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137,
    0x93f5f5799a932462, 0x9e0082df0ba9e4b0, 0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7,
    0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee, 0xa129ca6149be45e5,
    0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8,
    0xb8ad50c6f649af94, 0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad,
    0xde4daaaca71dc9a5, 0xa6a2506687956571, 0xad87a3535c49ef28, 0x32d892fad841c342,
    0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238, 0x15e034d40fa197ae,
    0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
    0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95,
    0xf935451de4f21df2, 0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb,
    0xe612a3cb9ecba951, 0xc766e62cfcadaf96, 0xee64435a9752fe72, 0xa192d576b245165a,
    0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea, 0x245731c13ca42499,
    0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
};
// Key bytes 00 to 07 read as a little-endian word, so 00 ends up lowest; K1 holds 08 to 0f the
// same way.
constexpr u64 K0 = 0x0706050403020100;
constexpr u64 K1 = 0x0f0e0d0c0b0a0908;

// The algorithm as published, one padded block at a time: the reference
// for the incremental hashers.
u64 reference(int c_rounds, int d_rounds, u64 k0, u64 k1, const u8* msg, usize len) {
  // `b` must lie between 1 and 63, because a shift by 64 is undefined. The rounds use 13, 16, 17,
  // 21 and 32.
  auto rotl = [](u64 x, int b) { return (x << b) | (x >> (64 - b)); };
  // Each key half seeds two state words: k0 goes into v0 and v2, k1 into v1 and v3.
  u64 v0 = k0 ^ 0x736f6d6570736575, v1 = k1 ^ 0x646f72616e646f6d;
  u64 v2 = k0 ^ 0x6c7967656e657261, v3 = k1 ^ 0x7465646279746573;
  // Updates the four words in place through the reference capture. The comma operators run left to
  // right, so each step sees the values just computed; reordering them changes the hash.
  auto round = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  // Zeros fill up to one byte short of a block, and the length takes that last byte. A 15-byte
  // message needs no zeros and becomes 16 bytes; an 8-byte one gets seven and also becomes 16; an
  // empty one still yields a full block.
  std::vector<u8> padded(msg, msg + len);
  while (padded.size() % 8 != 7) padded.push_back(0);
  // Just the low 8 bits of the length are kept, so 257 is stored as 1.
  padded.push_back(static_cast<u8>(len));
  for (usize i = 0; i < padded.size(); i += 8) {
    u64 m = 0;
    // Widening to u64 comes before the shift: a u8 would be promoted to int, too narrow for shifts
    // of up to 56.
    for (int b = 0; b < 8; ++b) m |= u64{padded[i + b]} << (8 * b);
    // The block enters v3 before the compression rounds and v0 after them; both are needed to
    // match the algorithm.
    v3 ^= m;
    for (int r = 0; r < c_rounds; ++r) round();
    v0 ^= m;
  }
  // Separates finalization from the message blocks before the closing rounds.
  v2 ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// `cuts` are end offsets in ascending order, none beyond the message: 5 bytes with cuts {2, 4} are
// written as 2, 2 and 1. Equal offsets give an empty write, as does a last cut at the end. The
// hasher is taken by value, so the caller's copy stays unchanged.
template <class H>
u64 hash_split(H h, Slice<const u8> bytes, std::vector<usize> cuts) {
  usize at = 0;
  for (usize cut : cuts) {
    h.write(bytes.slice(at, cut));
    at = cut;
  }
  h.write(bytes.slice_from(at));
  return h.finish();
}

std::string debug(const auto& value, bool alternate = false) {
  String s = alternate ? format("{:#?}"_f, value) : format("{:?}"_f, value);
  return std::string(s.as_str().as_chars(), s.len());
}

}  // namespace

TEST(SipHash, PublishedVectorsInOneWriteAndInEverySplit) {
  u8 msg[64];
  for (int i = 0; i < 64; ++i) msg[i] = static_cast<u8>(i);
  // Entry n of the table belongs to the message of the first n bytes, starting with the empty one.
  // The two-way cuts run from 0 to n inclusive, which covers an empty first and an empty last
  // chunk.
  for (usize n = 0; n < 64; ++n) {
    Slice<const u8> bytes = Slice<const u8>(msg).slice(0, n);
    EXPECT_EQ(hash_split(SipHasher24::new_with_keys(K0, K1), bytes, {}), VECTORS_24[n]) << n;
    EXPECT_EQ(hash_split(SipHasher::new_with_keys(K0, K1), bytes, {}), VECTORS_24[n]) << n;
    // Every two-way split, and byte by byte.
    for (usize cut = 0; cut <= n; ++cut)
      ASSERT_EQ(hash_split(SipHasher24::new_with_keys(K0, K1), bytes, {cut}), VECTORS_24[n]);
    // Cuts at 1 to n-1 make one-byte chunks, the last of them written by the tail of hash_split.
    // For n of 0 or 1 the list is empty and there is a single write.
    std::vector<usize> bytewise;
    for (usize i = 1; i < n; ++i) bytewise.push_back(i);
    EXPECT_EQ(hash_split(SipHasher24::new_with_keys(K0, K1), bytes, bytewise), VECTORS_24[n]);
  }
}

TEST(SipHash, BothRoundCountsMatchTheReferenceOnRandomSplits) {
  num_test::Rng rng{14};
  std::vector<u8> buf(300);
  for (int trial = 0; trial < 2000; ++trial) {
    usize len = rng.below(buf.size());
    for (usize i = 0; i < len; ++i) buf[i] = static_cast<u8>(rng.next());
    u64 k0 = rng.next(), k1 = rng.next();
    std::vector<usize> cuts;
    // Each step moves forward by at least 1 and at most to the end, so the cuts strictly increase:
    // with len 10 and `at` 4, the next cut is 5 to 10. At most six are made, and a zero length
    // makes none.
    usize at = 0;
    while (at < len && cuts.size() < 6) cuts.push_back(at += rng.below(len - at) + 1);
    if (!cuts.empty() && cuts.back() > len) cuts.back() = len;
    Slice<const u8> bytes = Slice<const u8>::from_raw_parts(buf.data(), len);
    ASSERT_EQ(hash_split(SipHasher13::new_with_keys(k0, k1), bytes, cuts),
              reference(1, 3, k0, k1, buf.data(), len));
    ASSERT_EQ(hash_split(SipHasher24::new_with_keys(k0, k1), bytes, cuts),
              reference(2, 4, k0, k1, buf.data(), len));
  }
}

TEST(SipHash, IntegersHashAsTheirLittleEndianBytes) {
  num_test::Rng rng{3};
  for (int trial = 0; trial < 500; ++trial) {
    u64 x = rng.next();
    u8 prefix_len = static_cast<u8>(rng.below(8));  // every tail offset
    u8 prefix[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Room for the longest prefix plus 8 + 4 + 2 + 1 bytes of integers.
    u8 bytes[8 + 15];
    std::memcpy(bytes, prefix, prefix_len);
    u16 x16 = static_cast<u16>(x);
    u32 x32 = static_cast<u32>(x);
    u8 x8 = static_cast<u8>(x);
    // Copies the integers in their native layout, which is the expected little-endian image on a
    // little-endian host. The offsets follow the order of the writes below; change both together.
    std::memcpy(bytes + prefix_len, &x, 8);
    std::memcpy(bytes + prefix_len + 8, &x32, 4);
    std::memcpy(bytes + prefix_len + 12, &x16, 2);
    std::memcpy(bytes + prefix_len + 14, &x8, 1);
    SipHasher13 h = SipHasher13::new_with_keys(x, ~x);
    // The prefix shifts the integers against the 8-byte blocks. With 5 bytes first, the u64 fills
    // the last 3 bytes of one block and leaves 5 for the next.
    h.write(Slice<const u8>(prefix).slice(0, prefix_len));
    h.write_u64(x);
    h.write_u32(x32);
    h.write_u16(x16);
    h.write_u8(x8);
    ASSERT_EQ(h.finish(), reference(1, 3, x, ~x, bytes, prefix_len + 15));
  }
}

TEST(SipHash, FinishDoesNotConsume) {
  SipHasher13 h = SipHasher13::make();
  h.write_u32(7);
  u64 first = h.finish();
  EXPECT_EQ(h.finish(), first);
  h.write_u32(8);
  EXPECT_NE(h.finish(), first);
  u8 bytes[] = {7, 0, 0, 0, 8, 0, 0, 0};
  // The hash equals that of both integers' bytes in a row, so the earlier finish calls neither
  // reset nor padded the running state.
  EXPECT_EQ(h.finish(), reference(1, 3, 0, 0, bytes, 8));
}

// The keys, and the state words made from them, never show.
TEST(SipHash, DebugShowsTheShapeButNoKeys) {
  SipHasher13 h = SipHasher13::new_with_keys(0x1111, 0x2222);
  // Three bytes don't fill a block, so they wait in the tail, first byte lowest: "abc" is
  // 0x636261, printed as 6513249.
  h.write(Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>("abc"), 3));
  EXPECT_EQ(debug(h),
            "SipHasher13 { hasher: Hasher { k0: <hidden>, k1: <hidden>, length: 3, state: State "
            "{ v0: <hidden>, v2: <hidden>, v1: <hidden>, v3: <hidden> }, tail: 6513249, ntail: 3, "
            "_marker: Sip13Rounds } }");
  // SipHasher wraps a SipHasher24, so its text has one more level around the same fields.
  SipHasher s = SipHasher::new_with_keys(1, 2);
  EXPECT_EQ(debug(s),
            "SipHasher(SipHasher24 { hasher: Hasher { k0: <hidden>, k1: <hidden>, length: 0, "
            "state: State { v0: <hidden>, v2: <hidden>, v1: <hidden>, v3: <hidden> }, tail: 0, "
            "ntail: 0, _marker: Sip24Rounds } })");
  EXPECT_EQ(debug(SipHasher24::make(), true),
            "SipHasher24 {\n"
            "    hasher: Hasher {\n"
            "        k0: <hidden>,\n"
            "        k1: <hidden>,\n"
            "        length: 0,\n"
            "        state: State {\n"
            "            v0: <hidden>,\n"
            "            v2: <hidden>,\n"
            "            v1: <hidden>,\n"
            "            v3: <hidden>,\n"
            "        },\n"
            "        tail: 0,\n"
            "        ntail: 0,\n"
            "        _marker: Sip24Rounds,\n"
            "    },\n"
            "}");
}
