// Counting the characters of a text.
#pragma once

#include "quon/config.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::count {

// The number of characters (bytes that are not continuation bytes).
QUON_EXPORT usize count_chars(Str text);

}  // namespace quon::core::str::count
