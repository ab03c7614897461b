// Counting the characters of a text.
//
//     usize n = core::str::count::count_chars("héllo");   // 5
#pragma once

#include "quon/config.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::count {

// The number of characters: the bytes that are not continuation bytes.
// Texts of 32 bytes and more are counted a word at a time.
QUON_EXPORT usize count_chars(Str text);

}  // namespace quon::core::str::count
