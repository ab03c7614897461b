/*
 * Answers property questions about a character. Six lookups share one bitset search and differ
 * just in their tables: the names repeat, but each body finds `tables` through its own property's
 * namespace. White space and control characters need no such search.
 */
#include "quon/core/unicode/unicode_data/properties.hpp"

#include "quon/core/char_/char.hpp"
#include "quon/core/unicode/unicode_data/bitset_search.hpp"
#include "quon/core/unicode/unicode_data/properties_tables.hpp"

namespace quon::core::unicode::unicode_data {

bool alphabetic::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool case_ignorable::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool cased::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool n::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool lowercase::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool uppercase::lookup(Char c) {
  using namespace tables;
  return bitset_search(c.to_u32(), CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED);
}

bool white_space::lookup(Char c) {
  u32 code = c.to_u32();
  // The high byte picks the test. One map serves two blocks, bit 0 for U+0000 to U+00FF and bit 1
  // for U+2000 to U+20FF: U+2003 reads entry 3 and tests bit 1.
  switch (code >> 8) {
    case 0x00: return tables::WHITESPACE_MAP[code & 0xFF] & 1;
    case 0x16: return code == 0x1680;
    case 0x20: return tables::WHITESPACE_MAP[code & 0xFF] & 2;
    case 0x30: return code == 0x3000;
    default: return false;
  }
}

bool cc::lookup(Char c) { return c.is_control(); }

}  // namespace quon::core::unicode::unicode_data
