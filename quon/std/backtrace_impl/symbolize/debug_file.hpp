// Separate debug files: found by build-id under /usr/lib/debug/.build-id/,
// or by the image's debug link beside it, in its .debug/ directory or under
// /usr/lib/debug/; accepted only when the build-id (or the link's CRC) matches.
#pragma once

#include "quon/std/backtrace_impl/symbolize/elf.hpp"
#include "quon/std/backtrace_impl/symbolize/mmap.hpp"

namespace quon::std::backtrace_impl::symbolize {

QUON_EXPORT Option<Mmap> find_debug_file(Slice<const u8> image_path, const elf::Object& image);

// The CRC-32 of a debug link (the zlib polynomial).
QUON_EXPORT u32 debuglink_crc32(Bytes data);

}  // namespace quon::std::backtrace_impl::symbolize
