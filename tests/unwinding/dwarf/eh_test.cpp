/*
 * Checks the decoding of the exception tables that tell an unwinder what to do in a stack frame.
 * It goes from the bottom up: variable-length integers, then encoded pointers with their formats
 * and bases, then whole tables looked up by instruction address. The tables are built in memory by
 * a small encoder, and the context supplies fixed text and data bases, so most expected addresses
 * can be worked out by hand. A reader advances as it decodes, which is why many checks also
 * compare its final position.
 */
#include "quon/unwinding/dwarf/eh.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace eh = quon::unwinding::dwarf::eh;
using quon::unwinding::dwarf::DwarfReader;
using Kind = eh::EHAction::Kind;

namespace {

constexpr usize TEXT_BASE = 0x10000;
constexpr usize DATA_BASE = 0x20000;

// Each base is a callback paired with its argument. The callbacks ignore the argument, so null is
// passed for it.
eh::EHContext context(usize ip, usize func_start) {
  return {ip,
          func_start,
          {[](void*) { return TEXT_BASE; }, nullptr},
          {[](void*) { return DATA_BASE; }, nullptr}};
}

std::string debug(const eh::EHAction& a) {
  String s = format("{:?}"_f, a);
  return std::string(s.as_str().as_chars(), s.len());
}

// Bytes at an address of our choosing modulo 8, for the alignment cases.
struct Buffer {
  // With a 16-byte aligned start, an offset into the array fixes the address modulo 8.
  alignas(16) u8 bytes[64] = {};
  u8* at(usize offset, std::initializer_list<u8> content) {
    std::copy(content.begin(), content.end(), bytes + offset);
    return bytes + offset;
  }
};

}  // namespace

// Each byte gives seven bits, lowest first, and a set top bit means more follow. E5 8E 26 is 101 +
// 14 * 128 + 38 * 16384 = 624485. In the signed form, bit 6 of the last byte is the sign, so 7F
// reads as 127 or -1.
TEST(DwarfReader, Leb128) {
  struct Case {
    std::vector<u8> bytes;
    u64 unsigned_value;
    i64 signed_value;
  };
  const Case cases[] = {
      {{0x00}, 0, 0},
      {{0x02}, 2, 2},
      {{0x7F}, 127, -1},
      {{0x80, 0x01}, 128, 128},
      {{0xE5, 0x8E, 0x26}, 624485, 624485},
      {{0xC0, 0xBB, 0x78}, 1973696, -123456},
      // Ten bytes: the 64th bit and nothing beyond it.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, ~u64{0}, -1},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, u64{1} << 63, INT64_MIN},
  };
  for (const Case& c : cases) {
    DwarfReader u(c.bytes.data());
    EXPECT_EQ(u.read_uleb128(), c.unsigned_value);
    // The reader must stop right behind the last byte, since the next field begins there.
    EXPECT_EQ(u.ptr, c.bytes.data() + c.bytes.size());
    DwarfReader s(c.bytes.data());
    EXPECT_EQ(s.read_sleb128(), c.signed_value);
    EXPECT_EQ(s.ptr, c.bytes.data() + c.bytes.size());
  }
}

// The low four bits of the encoding select the format. Signed formats are widened with their sign,
// so FE FF is 0xFFFE as 0x02 but -2 as 0x0A.
TEST(ReadEncodedPointer, ValueFormats) {
  struct Case {
    u8 encoding;
    std::vector<u8> bytes;
    usize value;
  };
  const Case cases[] = {
      {0x00, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0807060504030201},
      {0x01, {0xE5, 0x8E, 0x26}, 624485},
      {0x02, {0xFE, 0xFF}, 0xFFFE},
      {0x03, {0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFE},
      {0x04, {1, 0, 0, 0, 0, 0, 0, 0x80}, 0x8000000000000001},
      {0x09, {0x7E}, static_cast<usize>(-2)},
      {0x0A, {0xFE, 0xFF}, static_cast<usize>(-2)},
      {0x0A, {0xFE, 0x7F}, 0x7FFE},
      {0x0B, {0xFE, 0xFF, 0xFF, 0xFF}, static_cast<usize>(-2)},
      {0x0C, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, static_cast<usize>(-2)},
  };
  for (const Case& c : cases) {
    // One byte in: fixed-size values are read without alignment.
    std::vector<u8> bytes(1, 0xAA);
    // The leading filler byte puts the value at an odd distance from the allocation's start, so a
    // fixed-size read cannot count on alignment.
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    DwarfReader r(bytes.data() + 1);
    auto got = eh::read_encoded_pointer(r, context(0, 0x4000), c.encoding);
    ASSERT_TRUE(got.is_ok()) << int(c.encoding);
    EXPECT_EQ(got.unwrap(), c.value) << int(c.encoding);
    EXPECT_EQ(r.ptr, bytes.data() + bytes.size()) << int(c.encoding);
  }
}

TEST(ReadEncodedPointer, Bases) {
  const u8 four[] = {0x10, 0, 0, 0};
  // With base 0x10 the value counts from the address of the encoded bytes themselves, so the
  // expectation needs the real address of the array.
  const usize own = reinterpret_cast<usize>(four);
  struct Case {
    u8 encoding;
    usize func_start;
    usize value;
  };
  // All rows read the same four bytes as an unsigned 32-bit value, format 3. Only the high digit
  // changes, which selects the base to add.
  const Case cases[] = {
      {0x03, 0x4000, 0x10},
      {0x13, 0x4000, own + 0x10},
      {0x23, 0x4000, TEXT_BASE + 0x10},
      {0x33, 0x4000, DATA_BASE + 0x10},
      {0x43, 0x4000, 0x4000 + 0x10},
  };
  for (const Case& c : cases) {
    DwarfReader r(four);
    auto got = eh::read_encoded_pointer(r, context(0, c.func_start), c.encoding);
    ASSERT_TRUE(got.is_ok()) << int(c.encoding);
    EXPECT_EQ(got.unwrap(), c.value) << int(c.encoding);
  }
}

TEST(ReadEncodedPointer, PcRelativeAndIndirect) {
  // A word, then the 4 bytes of -8 right after it: relative to their own
  // address A they point back at the word (A - 8).
  struct {
    // Eight bytes long, so the offset that follows starts at byte 8 without padding and -8 leads
    // back exactly here.
    usize word = 0x1122334455667788;
    i32 offset = -8;
  } table;
  const u8* a = reinterpret_cast<const u8*>(&table.offset);
  DwarfReader direct(a);
  // 0x1B combines base 0x10 with the signed 4-byte format 0x0B.
  EXPECT_EQ(eh::read_encoded_pointer(direct, context(0, 0), 0x1B).unwrap(),
            reinterpret_cast<usize>(a) - 8);
  DwarfReader indirect(a);
  // 0x9B is 0x1B plus the flag 0x80: the computed address is not the result but the place to load
  // it from.
  EXPECT_EQ(eh::read_encoded_pointer(indirect, context(0, 0), 0x9B).unwrap(), table.word);
  // Only the encoded offset is consumed. Following the address must not move the reader.
  EXPECT_EQ(indirect.ptr, a + 4);
}

TEST(ReadEncodedPointer, AlignedSkipsToTheNextWord) {
  Buffer buffer;
  buffer.at(8, {1, 2, 3, 4, 5, 6, 7, 8});
  DwarfReader r(buffer.bytes + 3);  // an address ending in 0x3
  EXPECT_EQ(eh::read_encoded_pointer(r, context(0, 0), 0x50).unwrap(), 0x0807060504030201u);
  // From offset 3 the reader goes up to 8 and takes eight bytes, ending at 16.
  EXPECT_EQ(r.ptr, buffer.bytes + 16);
  // An address that is already a multiple of 8 must not be moved on by another word.
  DwarfReader already(buffer.bytes + 8);
  EXPECT_EQ(eh::read_encoded_pointer(already, context(0, 0), 0x50).unwrap(), 0x0807060504030201u);
}

TEST(ReadEncodedPointer, Errors) {
  const u8 bytes[16] = {};
  // Omitted; value formats 5 to 8 and 13 to 15; bases 0x50 to 0x70.
  const u8 bad[] = {0xFF, 0x05, 0x06, 0x07, 0x08, 0x0D, 0x0E, 0x0F, 0x53, 0x63, 0x73, 0xD0};
  for (u8 encoding : bad) {
    DwarfReader r(bytes);
    // The start 0x4000 is non-zero, so the errors come from the encodings and not from a missing
    // function start.
    EXPECT_TRUE(eh::read_encoded_pointer(r, context(0, 0x4000), encoding).is_err())
        << int(encoding);
  }
  DwarfReader r(bytes);
  EXPECT_TRUE(eh::read_encoded_pointer(r, context(0, 0), 0x43).is_err())
      << "funcrel without a start";
}

namespace {

// An LSDA: header, call-site records in ULEB128 and an action table.
struct Lsda {
  // `start` and `length` are offsets from the function start and `lpad` from the landing-pad base,
  // 0 meaning none. `action` is 0 for no action record, otherwise the offset into the action table
  // plus one.
  struct Record {
    u64 start, length, lpad, action;
  };
  std::vector<u8> bytes;

  static void uleb(std::vector<u8>& out, u64 v) {
    // The body runs before the test, so that 0 still yields its one byte. 128 becomes 80 01: the
    // low seven bits with the continue flag, then the rest.
    do {
      u8 b = v & 0x7F;
      v >>= 7;
      out.push_back(v ? b | 0x80 : b);
    } while (v);
  }

  // The default header is two omitted fields: no landing-pad base, so the function start is used,
  // and no type table.
  Lsda(std::vector<Record> records, std::vector<u8> actions,
       std::vector<u8> header = {0xFF, 0xFF}) {
    bytes = header;
    std::vector<u8> sites;
    for (const Record& r : records) {
      uleb(sites, r.start);
      uleb(sites, r.length);
      uleb(sites, r.lpad);
      uleb(sites, r.action);
    }
    // Call-site encoding ULEB128, followed by the size of the site table. The action table starts
    // where that size ends, so the sites are collected first.
    bytes.push_back(0x01);
    uleb(bytes, sites.size());
    bytes.insert(bytes.end(), sites.begin(), sites.end());
    bytes.insert(bytes.end(), actions.begin(), actions.end());
  }
};

constexpr usize FUNC = 0x4000;

// `offset` counts from the function start. The fallback value only lets a failed test run on, as
// the failure is already recorded.
eh::EHAction find(const Lsda& lsda, usize offset) {
  auto r = eh::find_eh_action(lsda.bytes.data(), context(FUNC + offset, FUNC));
  EXPECT_TRUE(r.is_ok());
  return r.is_ok() ? r.unwrap() : eh::EHAction{Kind::Terminate, 0};
}

}  // namespace

TEST(FindEhAction, NullTableDoesNothing) {
  auto r = eh::find_eh_action(nullptr, context(FUNC, FUNC));
  EXPECT_EQ(debug(r.unwrap()), "None");
}

TEST(FindEhAction, CallSiteRecords) {
  // Action records: filter 1 (a catch), filter 0 (a cleanup), filter -1.
  const Lsda lsda({{0x10, 0x10, 0x00, 0},
                   {0x20, 0x10, 0x80, 0},
                   {0x30, 0x10, 0x90, 1},
                   {0x40, 0x10, 0xA0, 3},
                   {0x50, 0x10, 0xB0, 5}},
                  {0x01, 0x00, 0x00, 0x00, 0x7F, 0x00});
  struct Case {
    usize offset;
    const char* action;
  };
  // A record covers its start but not its end: 0x1F still belongs to the first and 0x20 to the
  // second. Addresses print in decimal, so 0x4000 + 0x80 is 16512.
  const Case cases[] = {
      {0x08, "Terminate"},  // before the first record: the scan stops
      {0x10, "None"},       // landing pad 0
      {0x1F, "None"},           {0x20, "Cleanup(16512)"},  // action 0: 0x4000 + 0x80
      {0x30, "Catch(16528)"},                              // type filter 1
      {0x40, "Cleanup(16544)"},                            // type filter 0
      {0x5F, "Catch(16560)"},                              // any non-zero filter catches
      {0x60, "Terminate"},                                 // past the last record
  };
  for (const Case& c : cases) EXPECT_EQ(debug(find(lsda, c.offset)), c.action) << c.offset;
}

TEST(FindEhAction, HeaderFields) {
  // A landing-pad base of its own (absolute 8 bytes) and a type-table offset to skip.
  std::vector<u8> header = {0x00, 0x00, 0x90, 0, 0, 0, 0, 0, 0, 0x9B, 0x85, 0x01};
  // The header gives 0x9000 as eight plain bytes, then type encoding 9B and the offset 85 01,
  // which is 133. If that offset were skipped wrongly, the call-site encoding would be read from
  // the wrong byte.
  const Lsda lsda({{0x00, 0x20, 0x04, 1}}, {0x01, 0x00}, header);
  EXPECT_EQ(debug(find(lsda, 0x10)), "Catch(36868)");  // 0x9000 + 4
}

TEST(FindEhAction, UndecodableTables) {
  // 0x07 is not a defined value format, so decoding stops at the landing-pad base.
  const Lsda bad_base({{0x00, 0x20, 0x04, 0}}, {}, {0x07, 0xFF});
  EXPECT_TRUE(eh::find_eh_action(bad_base.bytes.data(), context(FUNC, FUNC)).is_err());
  Lsda bad_sites({{0x00, 0x20, 0x04, 0}}, {});
  // Bytes 0 and 1 are the default header, so index 2 is the encoding of the call sites, replaced
  // here by an undefined one.
  bad_sites.bytes[2] = 0x0E;  // call-site encoding
  EXPECT_TRUE(eh::find_eh_action(bad_sites.bytes.data(), context(FUNC, FUNC)).is_err());
}

// Only the two kinds that lead to a landing pad print an address, in decimal.
TEST(EHAction, Debug) {
  EXPECT_EQ(debug({Kind::None, 0}), "None");
  EXPECT_EQ(debug({Kind::Cleanup, 12}), "Cleanup(12)");
  EXPECT_EQ(debug({Kind::Catch, 34}), "Catch(34)");
  EXPECT_EQ(debug({Kind::Terminate, 0}), "Terminate");
}
