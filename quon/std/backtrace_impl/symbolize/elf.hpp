// The ELF64 object-file reader: sections, the function symbols and the notes
// that lead to separate debug files, over a file mapped in memory.
//
//     Option<Bytes> debug_line(Bytes file) {
//       Option<elf::Object> object = elf::Object::parse(file);
//       if (object.is_none()) return None;
//       return object.unwrap().section(".debug_line");
//     }
//
// Every offset and size read from the file is checked against it; a file
// that fails a check parses as `None`, a bad section or symbol is left out.
#pragma once

#include "quon/alloc/vec.hpp"
#include "quon/std/backtrace_impl/symbolize/bytes.hpp"

namespace quon::std::backtrace_impl::symbolize::elf {

inline constexpr u64 FLAG_COMPRESSED = 0x800;

struct Section {
  Bytes name;
  u32 type;
  u64 flags;
  u32 link;
  Bytes data;  // empty for SHT_NOBITS
};

struct Sym {
  u64 address;
  u64 size;
  Bytes name;
};

struct DebugLink {
  Bytes name;
  u32 crc;
};

class QUON_EXPORT Object {
 public:
  static Option<Object> parse(Bytes file);

  // The section's bytes as stored (compressed ones start with their header).
  Option<const Section&> section_header(const char* name) const;
  // The section's bytes if it is stored uncompressed.
  Option<Bytes> section(const char* name) const;
  // The name of the function symbol whose range holds `address`.
  Option<Bytes> search_symtab(u64 address) const;
  Option<Bytes> build_id() const { return build_id_; }
  Option<DebugLink> debuglink() const { return debuglink_; }
  Bytes data() const { return data_; }
  // Whether the file has DWARF of its own (not only a separate debug file's link).
  bool has_debug_info() const { return section_header(".debug_info").is_some(); }

 private:
  Object() = default;
  bool parse_sections();
  void parse_symbols();
  void parse_notes();

  Bytes data_;
  Vec<Section> sections_;
  Vec<Sym> symbols_;  // by address
  Option<Bytes> build_id_;
  Option<DebugLink> debuglink_;
};

}  // namespace quon::std::backtrace_impl::symbolize::elf
