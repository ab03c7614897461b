// Byte search over byte spans, 16 or 32 bytes at a time.
//
//     Str text = "a,b/c";
//     Option<usize> i = memchr::memchr(',', text.as_bytes());   // first ','
//     Option<usize> j = memchr::memrchr('/', text.as_bytes());  // last '/'
//
// Only bytes inside the span are read, whatever its length and alignment.
#pragma once

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::slice::memchr {

// The index of the first `x` in `text`, or `None`.
QUON_EXPORT Option<usize> memchr(u8 x, Slice<const u8> text);

// `memchr` for spans of at least 16 bytes (kept for callers that know the
// length; it is the same search).
QUON_EXPORT Option<usize> memchr_aligned(u8 x, Slice<const u8> text);

// The index of the last `x` in `text`, or `None`.
QUON_EXPORT Option<usize> memrchr(u8 x, Slice<const u8> text);

}  // namespace quon::core::slice::memchr
