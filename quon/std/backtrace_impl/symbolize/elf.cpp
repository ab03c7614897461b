/*
 * Reads a 64-bit little-endian ELF file into a section list, a table of function symbols sorted by
 * address, the build ID and the debug link. `parse` loads the section table first because the
 * symbol and note passes walk `sections_`; only a bad header or table makes it fail. Names and
 * data are views into the file's bytes, so those must outlive the object.
 */
#include "quon/std/backtrace_impl/symbolize/elf.hpp"

#include <algorithm>

namespace quon::std::backtrace_impl::symbolize::elf {
namespace {

constexpr u32 SHT_SYMTAB = 2;
constexpr u32 SHT_NOTE = 7;
constexpr u32 SHT_NOBITS = 8;
constexpr u32 SHT_DYNSYM = 11;
constexpr u8 STT_FUNC = 2;
constexpr u8 STT_GNU_IFUNC = 10;
constexpr u32 NT_GNU_BUILD_ID = 3;
constexpr u16 SHN_XINDEX = 0xffff;
constexpr usize SHDR_SIZE = 64;
constexpr usize SYM_SIZE = 24;

u64 align4(u64 n) { return (n + 3) & ~u64{3}; }

}  // namespace

Option<Object> Object::parse(Bytes file) {
  Object object;
  object.data_ = file;
  Reader ident(file);
  Bytes magic = ident.bytes(4);
  u8 elf_class = ident.u8_();
  u8 encoding = ident.u8_();
  if (!ident.ok() ||
      !magic.equals("\x7f"
                    "ELF") ||
      elf_class != 2 || encoding != 1)
    return None;
  if (!object.parse_sections()) return None;
  object.parse_symbols();
  object.parse_notes();
  return Some(::std::move(object));
}

bool Object::parse_sections() {
  Reader header(data_.from(0x28));
  u64 shoff = header.u64_();
  header.skip(10);  // flags, ehsize, phentsize, phnum
  u16 shentsize = header.u16_();
  u64 shnum = header.u16_();
  u64 shstrndx = header.u16_();
  if (!header.ok()) return false;
  if (shoff == 0) return true;  // no sections: nothing to read, yet a valid file
  if (shentsize < SHDR_SIZE) return false;
  // Counts too large for the header live in the first section header.
  if (shnum == 0 || shstrndx == SHN_XINDEX) {
    Option<Bytes> first = data_.sub(shoff, SHDR_SIZE);
    if (first.is_none()) return false;
    Reader r(first.unwrap_unchecked().from(32));
    u64 size = r.u64_();
    u32 link = r.u32_();
    if (shnum == 0) shnum = size;
    if (shstrndx == SHN_XINDEX) shstrndx = link;
  }
  // Dividing avoids an overflowing product: a 6400-byte file with 64-byte entries may claim at
  // most 100. This also bounds the allocation below.
  if (shnum > data_.len / shentsize) return false;
  Option<Bytes> table = data_.sub(shoff, shnum * shentsize);
  if (table.is_none()) return false;

  struct Raw {
    u32 name;
    Section section;
  };
  // Names wait for a second pass, since the section that holds them is itself an entry of this
  // table, possibly a later one.
  Vec<Raw> raw = Vec<Raw>::with_capacity(shnum);
  for (u64 i = 0; i < shnum; ++i) {
    Reader r(table.unwrap_unchecked().from(i * shentsize));
    u32 name = r.u32_();
    u32 type = r.u32_();
    u64 flags = r.u64_();
    r.skip(8);  // addr
    u64 offset = r.u64_();
    u64 size = r.u64_();
    u32 link = r.u32_();
    Bytes data;
    // A NOBITS section takes no space in the file, so its offset and size must not be used to
    // slice it. Any other range that leaves the file gives empty data.
    if (type != SHT_NOBITS) data = data_.sub(offset, size).unwrap_or(Bytes{});
    raw.push(Raw{name, Section{Bytes{}, type, flags, link, data}});
  }
  Bytes names = shstrndx < shnum ? raw[shstrndx].section.data : Bytes{};
  sections_ = Vec<Section>::with_capacity(shnum);
  for (Raw& entry : raw) {
    Reader r(names.from(entry.name));
    entry.section.name = entry.name < names.len ? r.cstr() : Bytes{};
    sections_.push(entry.section);
  }
  return true;
}

void Object::parse_symbols() {
  // The full table when present; a stripped file still has the dynamic one.
  for (u32 wanted : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (const Section& table : sections_) {
      if (table.type != wanted || table.link >= sections_.len()) continue;
      Bytes strings = sections_[table.link].data;
      usize count = table.data.len / SYM_SIZE;
      symbols_.reserve(count);
      for (usize i = 0; i < count; ++i) {
        Reader r(table.data.from(i * SYM_SIZE));
        u32 name = r.u32_();
        u8 info = r.u8_();
        r.skip(1);
        u16 shndx = r.u16_();
        u64 value = r.u64_();
        u64 size = r.u64_();
        u8 kind = info & 0xf;
        // The type is the low four bits of `info`, so 0x12, a global function, gives 2. Section
        // index 0 marks a symbol this file uses but does not define.
        if ((kind != STT_FUNC && kind != STT_GNU_IFUNC) || shndx == 0 || value == 0) continue;
        if (name >= strings.len) continue;
        Reader text(strings.from(name));
        Bytes symbol_name = text.cstr();
        if (!text.ok()) continue;
        symbols_.push(Sym{value, size, symbol_name});
      }
    }
    // This tests for symbols kept, not for the table's presence: a full table without a usable
    // function still falls back to the dynamic one.
    if (!symbols_.is_empty()) break;
  }
  ::std::sort(symbols_.begin(), symbols_.end(),
              [](const Sym& a, const Sym& b) { return a.address < b.address; });
}

void Object::parse_notes() {
  for (const Section& section : sections_) {
    if (section.type != SHT_NOTE) continue;
    Reader r(section.data);
    while (!r.at_end() && r.ok()) {
      u64 namesz = r.u32_();
      u64 descsz = r.u32_();
      u32 type = r.u32_();
      // Name and descriptor are each padded to four bytes: a 5-byte name occupies 8.
      Bytes name = r.bytes(align4(namesz));
      Bytes desc = r.bytes(align4(descsz));
      if (!r.ok()) break;
      // The name size of 4 counts the NUL, which the comparison covers too. The stored ID leaves
      // out the padding.
      if (type == NT_GNU_BUILD_ID && namesz == 4 && ::memcmp(name.ptr, "GNU", 4) == 0)
        build_id_ = Some(Bytes{desc.ptr, static_cast<usize>(descsz)});
    }
  }
  Option<Bytes> link = section(".gnu_debuglink");
  if (link.is_some()) {
    Reader r(link.unwrap_unchecked());
    Bytes name = r.cstr();
    // Padding follows the NUL up to a multiple of four: an 8-character name takes 9 bytes, so 3
    // are skipped before the checksum.
    r.skip(align4(name.len + 1) - (name.len + 1));
    u32 crc = r.u32_();
    if (r.ok() && !name.is_empty()) debuglink_ = Some(DebugLink{name, crc});
  }
}

Option<const Section&> Object::section_header(const char* name) const {
  for (const Section& section : sections_)
    if (section.name.equals(name) && section.type != SHT_NOBITS) return section;
  return None;
}

Option<Bytes> Object::section(const char* name) const {
  Option<const Section&> found = section_header(name);
  if (found.is_none() || (found.unwrap_unchecked().flags & FLAG_COMPRESSED)) return None;
  return Some(found.unwrap_unchecked().data);
}

Option<Bytes> Object::search_symtab(u64 address) const {
  const Sym* after = ::std::upper_bound(symbols_.begin(), symbols_.end(), address,
                                        [](u64 a, const Sym& s) { return a < s.address; });
  if (after == symbols_.begin()) return None;
  // This is the last symbol starting at or before the address, so the subtraction below cannot
  // wrap. With a symbol at 0x200 of size 0x40, address 0x210 matches and 0x250 does not.
  const Sym& sym = after[-1];
  // Past its end the address belongs to something the table does not name.
  if (address - sym.address >= sym.size) return None;
  return Some(sym.name);
}

}  // namespace quon::std::backtrace_impl::symbolize::elf
