// Searching text: patterns, their searchers and the text operations built on
// them (the searching members of `Str`).
//
//     Str line = "key = value";
//     Option<usize> at = line.find('=');       // Some(4)
//     auto [k, v] = line.split_once(" = ").unwrap();
//     for (Str word : line.split(' ')) use(word);   // "key", "=", "value"
//     Str rest = line.trim_start_matches([](Char c) { return c == U'k'; });   // "ey = value"
//
// A pattern is a `Str` (Two-Way search), a `Char` (a `memchr` for its last
// byte, then a check), a set of characters or a predicate on `Char`. Nothing
// here allocates.
#pragma once

#include "quon/core/str/pattern/char.hpp"
#include "quon/core/str/pattern/chars.hpp"
#include "quon/core/str/pattern/iter.hpp"
#include "quon/core/str/pattern/methods.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/pattern/str.hpp"
