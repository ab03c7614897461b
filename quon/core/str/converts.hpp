// Turning bytes into text: UTF-8 validation.
//
//     const u8 bytes[] = {'a', 0xFF};
//     Result<Str, Utf8Error> s = core::str::from_utf8(bytes);
//     if (s.is_err()) use(s.unwrap_err_unchecked().valid_up_to());   // 1
//
// Valid UTF-8 here is exactly the Unicode definition: overlong forms,
// surrogates (U+D800 to U+DFFF) and values above U+10FFFF are rejected.
#pragma once

#include "quon/config.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/error.hpp"
#include "quon/core/str/str_mut.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::converts {

// A view of `bytes` as text, or the `Utf8Error` of the first invalid sequence.
QUON_EXPORT Result<Str, Utf8Error> from_utf8(Slice<const u8> bytes);

// The same for a mutable span; the view can change the text in place.
QUON_EXPORT Result<StrMut, Utf8Error> from_utf8_mut(Slice<u8> bytes);

}  // namespace quon::core::str::converts

namespace quon::core::str {
using converts::from_utf8;
using converts::from_utf8_mut;
}  // namespace quon::core::str
