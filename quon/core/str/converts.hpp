// Turning bytes into text.
//
//     Result<Str, Utf8Error> s = str::from_utf8(bytes);
#pragma once

#include "quon/config.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/error.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::converts {

// A view of `bytes` as text, or where the first invalid sequence starts.
QUON_EXPORT Result<Str, Utf8Error> from_utf8(Slice<const u8> bytes);

}  // namespace quon::core::str::converts

namespace quon::core::str {
using converts::from_utf8;
}
