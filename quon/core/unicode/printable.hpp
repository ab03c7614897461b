// `is_printable`: whether Debug output shows a character as itself.
//
//     unicode::printable::is_printable(U'é');        // true
//     unicode::printable::is_printable(U'\u200B');   // false: a format character
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"

namespace quon::core::unicode::printable {

// False for control, format, private-use and unassigned characters and for
// separators other than the space (Unicode 15.0.0); true for all others.
QUON_EXPORT bool is_printable(Char c);

}  // namespace quon::core::unicode::printable

namespace quon::core::unicode {
using printable::is_printable;
}
