// Grapheme_Extend: the characters that extend the grapheme before them
// (combining marks, enclosing marks, a few others).
//
//     unicode_data::grapheme_extend::lookup(U'\u0301');   // true
//     unicode_data::grapheme_extend::lookup(U'é');        // false
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"

namespace quon::core::unicode::unicode_data::grapheme_extend {

// Whether `c` has the Unicode 15.0.0 property Grapheme_Extend.
QUON_EXPORT bool lookup(Char c);

}  // namespace quon::core::unicode::unicode_data::grapheme_extend
