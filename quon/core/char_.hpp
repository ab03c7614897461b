// `core::char_`: characters, their conversions and UTF-16 decoding.
//
//     Option<Char> c = Char::from_u32(0xE9);
//     Result<Char, ParseCharError> d = char_::from_str("é");
//     for (Char u : Char(U'ß').to_uppercase()) use(u);   // 'S', 'S'
#pragma once

#include "quon/core/char_/case_mapping.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/char_/convert.hpp"
#include "quon/core/char_/decode.hpp"
