/*
 * Collects an object's DWARF sections as views, inflating zlib-compressed ones with memory from
 * the program's own allocator. Sections stored plainly are viewed in place in the object's file,
 * while inflated ones point into `decompressed`.
 */
#include "quon/std/backtrace_impl/symbolize/sections.hpp"

#include <zlib.h>

#include <cstdio>

#include "quon/alloc/alloc.hpp"

namespace quon::std::backtrace_impl::symbolize {
namespace {

constexpr u32 ELFCOMPRESS_ZLIB = 1;
// zlib frees without a size: each block keeps its own in front.
constexpr usize HEADER = 16;

voidpf zlib_alloc(voidpf, uInt items, uInt size) {
  usize bytes = static_cast<usize>(items) * size + HEADER;
  auto* block = static_cast<u8*>(__quon_alloc(bytes, HEADER));
  if (block == nullptr) return nullptr;
  ::memcpy(block, &bytes, sizeof bytes);
  // Stepping over a full 16 bytes keeps the returned pointer as aligned as the block itself.
  return block + HEADER;
}

void zlib_free(voidpf, voidpf ptr) {
  auto* block = static_cast<u8*>(ptr) - HEADER;
  usize bytes;
  ::memcpy(&bytes, block, sizeof bytes);
  __quon_dealloc(block, bytes, HEADER);
}

}  // namespace

Option<Vec<u8>> decompress(Bytes section) {
  Reader r(section);
  u32 type = r.u32_();
  r.skip(4);
  u64 size = r.u64_();
  r.skip(8);  // alignment
  // The claimed size is checked before it is allocated: a 100-byte section may claim at most
  // 103200 bytes. The 2 GiB cap also lets the size fit `avail_out`.
  if (!r.ok() || type != ELFCOMPRESS_ZLIB || size > section.len * u64{1032} || size > 1u << 31)
    return None;  // deflate expands at most about 1032 to 1
  Bytes input = section.from(24);
  Vec<u8> out = Vec<u8>::with_capacity(size);
  z_stream z{};
  z.zalloc = zlib_alloc;
  z.zfree = zlib_free;
  if (inflateInit(&z) != Z_OK) return None;
  z.next_in = const_cast<Bytef*>(input.ptr);
  z.avail_in = static_cast<uInt>(input.len);
  z.next_out = out.as_ptr();
  z.avail_out = static_cast<uInt>(size);
  int status = inflate(&z, Z_FINISH);
  // The output buffer holds exactly the claimed size, so a stream that is cut short, runs longer
  // or ends early is refused before `set_len` exposes any bytes.
  bool whole = status == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  if (!whole) return None;
  out.set_len(size);
  return Some(::std::move(out));
}

DebugSections DebugSections::load(const elf::Object& object, bool dwo) {
  DebugSections d;
  auto get = [&](const char* base) -> Bytes {
    char name[32];
    ::snprintf(name, sizeof name, "%s%s", base, dwo ? ".dwo" : "");
    Option<const elf::Section&> section = object.section_header(name);
    if (section.is_none()) return {};
    const elf::Section& s = section.unwrap_unchecked();
    if ((s.flags & elf::FLAG_COMPRESSED) == 0) return s.data;
    Option<Vec<u8>> data = decompress(s.data);
    if (data.is_none()) return {};
    Bytes view{data.unwrap_unchecked().as_ptr(), data.unwrap_unchecked().len()};
    // Moving the vector hands over its heap buffer without relocating it, so `view` stays valid,
    // even when `decompressed` grows later.
    d.decompressed.push(::std::move(data).unwrap_unchecked());
    return view;
  };
  // The initializers are positional and must follow the member order of `dwarf::Sections`.
  d.sections =
      dwarf::Sections{get(".debug_info"), get(".debug_abbrev"),   get(".debug_line"),
                      get(".debug_str"),  get(".debug_line_str"), get(".debug_str_offsets"),
                      get(".debug_addr"), get(".debug_ranges"),   get(".debug_rnglists")};
  return d;
}

}  // namespace quon::std::backtrace_impl::symbolize
