#include "quon/core/unicode/unicode_data/grapheme_extend.hpp"

#include "quon/core/unicode/unicode_data/grapheme_extend_tables.hpp"
#include "quon/core/unicode/unicode_data/skip_search.hpp"

namespace quon::core::unicode::unicode_data::grapheme_extend {

bool lookup(Char c) {
  u32 code = c.to_u32();
  // Most text, and all of ASCII and Latin-1, lies below the first extender.
  if (code < tables::FIRST) return false;
  return skip_search(code, tables::SHORT_OFFSET_RUNS, tables::OFFSETS);
}

}  // namespace quon::core::unicode::unicode_data::grapheme_extend
