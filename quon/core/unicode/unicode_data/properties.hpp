// The Unicode 15.0.0 character properties of `unicode_data`, one module
// each, every one a `lookup(Char) -> bool` that never allocates.
//
//     unicode_data::alphabetic::lookup(U'é');        // true
//     unicode_data::n::lookup(U'\u216B');            // true: Ⅻ is a number
//     unicode_data::white_space::lookup(U'\u3000');  // true
//
// `Char`'s members (`is_alphabetic`, ...) answer ASCII inline and call these
// for the rest. This header only declares `Char`, so that char.hpp can
// include it before defining the class.
#pragma once

#include "quon/config.hpp"

namespace quon::core::char_ {
class Char;
}

namespace quon::core::unicode::unicode_data {

namespace alphabetic {
// Alphabetic: letters, letter numbers and the marks that belong to letters.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace alphabetic

namespace case_ignorable {
// Case_Ignorable: skipped when looking for the cased character next to one.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace case_ignorable

namespace cased {
// Cased: lowercase, uppercase or title case.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace cased

namespace n {
// General category N: decimal digits (Nd), letter numbers (Nl), other numbers (No).
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace n

namespace lowercase {
// Lowercase.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace lowercase

namespace uppercase {
// Uppercase.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace uppercase

namespace white_space {
// White_Space: the 25 characters of the Unicode property.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace white_space

namespace cc {
// General category Cc: U+0000 to U+001F and U+007F to U+009F.
QUON_EXPORT bool lookup(char_::Char c);
}  // namespace cc

}  // namespace quon::core::unicode::unicode_data
