// `core::str`: UTF-8 text views and everything about them.
//
//     Str s = "héllo";
//     usize n = s.chars().count();                            // 5
//     const u8 bytes[] = {'a', 0xFF};
//     Result<Str, Utf8Error> t = str::from_utf8(bytes);
//     for (Utf8Chunk c : Utf8Chunks(bytes)) use(c);           // lossy decoding
#pragma once

#include "quon/core/str/converts.hpp"
#include "quon/core/str/count.hpp"
#include "quon/core/str/error.hpp"
#include "quon/core/str/iter.hpp"
#include "quon/core/str/lossy.hpp"
#include "quon/core/str/str_mut.hpp"
#include "quon/core/str/traits.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"
