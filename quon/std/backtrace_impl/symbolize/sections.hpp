// The DWARF sections of an object, decompressed where they are stored
// compressed (zlib), with the storage that must outlive the reader.
#pragma once

#include "quon/std/backtrace_impl/symbolize/dwarf.hpp"
#include "quon/std/backtrace_impl/symbolize/elf.hpp"

namespace quon::std::backtrace_impl::symbolize {

struct QUON_EXPORT DebugSections {
  dwarf::Sections sections;
  Vec<Vec<u8>> decompressed;

  // A missing or undecodable section reads as empty. A split-DWARF file's
  // sections carry the suffix ".dwo".
  static DebugSections load(const elf::Object& object, bool dwo = false);
};

// The contents of an `SHF_COMPRESSED` section; `None` when malformed.
QUON_EXPORT Option<Vec<u8>> decompress(Bytes section);

}  // namespace quon::std::backtrace_impl::symbolize
