/*
 * Turns a code address into symbols and passes them to a callback. resolve_address finds the
 * loaded image that contains the address, gets that image's mapping from the cache or creates it,
 * and subtracts the load bias before asking the debug information for frames. Split-DWARF frames
 * replace the skeleton's when they can be loaded, and the symbol table is the last resort. The
 * image list and the mappings live in one process-wide Cache, where entries refer to images by
 * index, so list and indexes must change together.
 */
#include "quon/std/backtrace_impl/symbolize.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quon/alloc/boxed/box.hpp"
#include "quon/core/str/lossy.hpp"
#include "quon/std/backtrace_impl/symbolize/demangle.hpp"
#include "quon/std/backtrace_impl/symbolize/dwarf.hpp"
#include "quon/std/backtrace_impl/symbolize/elf.hpp"
#include "quon/std/backtrace_impl/symbolize/debug_file.hpp"
#include "quon/std/backtrace_impl/symbolize/sections.hpp"
#include "quon/std/backtrace_impl/symbolize/mmap.hpp"

namespace quon::std::backtrace_impl::symbolize {
namespace {

struct Segment {
  u64 stated_virtual_memory_address;
  u64 len;
};

// One loaded image.
struct Library {
  Vec<u8> name;  // no terminator
  Vec<Segment> segments;
  // Added to a stated address to get the run-time one; resolve_address subtracts it again before
  // any lookup in the file's tables.
  usize bias;
  bool has_file;  // the vdso lives only in memory
};

// A split-DWARF file of one skeleton unit, mapped and parsed.
struct Dwo {
  Mmap file;
  DebugSections storage;
  dwarf::Context context;

  // `this->storage` names the member, as the parameter of the same name has already been moved
  // from. `addr` is a view into the image's sections, so a Dwo must not outlive the Mapping that
  // holds it.
  Dwo(Mmap file, DebugSections storage, Bytes addr, const dwarf::Context::Skeleton& skeleton)
      : file(::std::move(file)),
        storage(::std::move(storage)),
        context(dwarf::Context::split(this->storage.sections, addr, skeleton.addr_base,
                                      skeleton.base_address)) {}
};

// One cache slot per skeleton unit: loaded, or failed (remembered too).
struct DwoSlot {
  usize unit;
  Option<alloc::boxed::Box<Dwo>> dwo;
};

// An image's files mapped and parsed: its symbol table, and the debug
// information found for it (in the image or in a separate debug file).
struct Mapping {
  // Declaration order matters: `context` is built from `storage`, and the parsed data views the
  // mapped files, so the files are declared first and destroyed last.
  Mmap image;
  Option<Mmap> debug_file;
  elf::Object symbols;
  DebugSections storage;
  dwarf::Context context;
  Vec<DwoSlot> dwos;

  Mapping(Mmap image, elf::Object symbols, Option<Mmap> debug_file, DebugSections storage)
      : image(::std::move(image)),
        debug_file(::std::move(debug_file)),
        symbols(::std::move(symbols)),
        storage(::std::move(storage)),
        context(this->storage.sections) {}
};

struct CacheEntry {
  // Index into Cache::libraries; it has to be rewritten whenever that list is replaced.
  usize library;
  // Boxed, so the Mapping keeps its address while entries shift within the vector.
  alloc::boxed::Box<Mapping> mapping;
};

struct Cache {
  bool filled = false;
  Vec<Library> libraries;
  Vec<CacheEntry> mappings;  // most recently used first
};

// Made on first use and kept for the life of the process.
Cache* MAPPINGS_CACHE = nullptr;

Cache& cache() {
  // into_raw gives up ownership, so no destructor frees the cache at exit. The plain null test
  // depends on the lock held by the callers.
  if (MAPPINGS_CACHE == nullptr) MAPPINGS_CACHE = alloc::boxed::Box<Cache>::make().into_raw();
  return *MAPPINGS_CACHE;
}

Slice<const u8> bytes_of(Bytes b) { return Slice<const u8>::from_raw_parts(b.ptr, b.len); }
Slice<const u8> bytes_of(const char* text) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(text), ::strlen(text));
}

Vec<Library> native_libraries() {
  Vec<Library> libraries;
  auto add = [](dl_phdr_info* info, ::size_t, void* data) -> int {
    auto& out = *static_cast<Vec<Library>*>(data);
    Library library{{}, {}, static_cast<usize>(info->dlpi_addr), true};
    const char* name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
    // The first entry, with an empty name, is the program itself.
    if (name[0] == '\0' && out.is_empty()) name = "/proc/self/exe";
    library.name.extend_from_slice(bytes_of(name));
    // The vdso is recognised by its program headers, which lie e_phoff bytes after the ELF header
    // whose address the kernel passes. getauxval gives 0 when there is no such entry.
    auto* vdso = reinterpret_cast<const ElfW(Ehdr)*>(::getauxval(AT_SYSINFO_EHDR));
    if (vdso != nullptr && reinterpret_cast<const u8*>(info->dlpi_phdr) ==
                               reinterpret_cast<const u8*>(vdso) + vdso->e_phoff)
      library.has_file = false;
    // An unnamed entry after the first has no path that could be opened.
    if (name[0] == '\0') library.has_file = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
      const ElfW(Phdr)& ph = info->dlpi_phdr[i];
      // Only PT_LOAD segments describe loaded memory. The memory size is taken rather than the
      // file size, so a zero-filled tail counts as part of the image.
      if (ph.p_type == PT_LOAD) library.segments.push(Segment{ph.p_vaddr, ph.p_memsz});
    }
    out.push(::std::move(library));
    // Zero tells dl_iterate_phdr to go on to the next image.
    return 0;
  };
  ::dl_iterate_phdr(add, &libraries);
  return libraries;
}

Option<usize> library_at(const Cache& cache, usize addr) {
  for (usize i = 0; i < cache.libraries.len(); ++i) {
    const Library& library = cache.libraries.as_slice()[i];
    for (const Segment& s : library.segments) {
      usize start = library.bias + s.stated_virtual_memory_address;
      // Comparing the difference avoids computing start + len, which could wrap. With start 0x7000
      // and len 0x100, 0x70ff matches and 0x7100 does not.
      if (start <= addr && addr - start < s.len) return Some(i);
    }
  }
  return None;
}

// Gives None when the image has no file, or its file cannot be opened or parsed. A missing debug
// file is not a failure, since the symbol table can still supply names.
Option<alloc::boxed::Box<Mapping>> create_mapping(const Library& library) {
  if (!library.has_file) return None;
  Option<Mmap> image = Mmap::open(library.name.as_slice());
  if (image.is_none()) return None;
  Option<elf::Object> object = elf::Object::parse(image.unwrap_unchecked().bytes());
  if (object.is_none()) return None;
  const elf::Object& symbols = object.unwrap_unchecked();

  Option<Mmap> debug_file;
  Option<elf::Object> debug_object;
  if (!symbols.has_debug_info()) {
    debug_file = find_debug_file(library.name.as_slice(), symbols);
    if (debug_file.is_some())
      debug_object = elf::Object::parse(debug_file.unwrap_unchecked().bytes());
  }
  // The image itself serves when no separate file was found or it did not parse. This reference
  // may point at `object`, so the sections must be loaded before `object` is moved below.
  const elf::Object& dwarf_source =
      debug_object.is_some() ? debug_object.unwrap_unchecked() : symbols;
  DebugSections storage = DebugSections::load(dwarf_source);
  return Some(alloc::boxed::Box<Mapping>::make(::std::move(image).unwrap_unchecked(),
                                               ::std::move(object).unwrap_unchecked(),
                                               ::std::move(debug_file), ::std::move(storage)));
}

// A new image list; cached mappings of images still loaded at the same
// place are kept, in their order.
void reread_libraries(Cache& cache) {
  Vec<Library> fresh = native_libraries();
  Vec<CacheEntry> kept;
  for (CacheEntry& entry : cache.mappings) {
    // `entry.library` indexes the old list, so that list may be replaced only after this loop. An
    // image that moves from index 5 to 4 keeps its mapping under the new index 4.
    const Library& old = cache.libraries.as_slice()[entry.library];
    for (usize i = 0; i < fresh.len(); ++i) {
      const Library& now = fresh.as_slice()[i];
      if (now.bias == old.bias && now.name.as_slice() == old.name.as_slice()) {
        kept.push(CacheEntry{i, ::std::move(entry.mapping)});
        break;
      }
    }
  }
  cache.libraries = ::std::move(fresh);
  // Entries without a match were not moved into `kept`, so their mappings are released here.
  cache.mappings = ::std::move(kept);
}

Option<alloc::boxed::Box<Dwo>> open_dwo(const Mapping& mapping,
                                        const dwarf::Context::Skeleton& skeleton) {
  Vec<u8> path;
  // A relative name is taken from the compilation directory: "/build" and "a.dwo" give
  // "/build/a.dwo". An absolute name is used alone.
  if (skeleton.dwo_name.len > 0 && skeleton.dwo_name.ptr[0] != '/' && skeleton.comp_dir.len > 0) {
    path.extend_from_slice(bytes_of(skeleton.comp_dir));
    path.push('/');
  }
  path.extend_from_slice(bytes_of(skeleton.dwo_name));
  Option<Mmap> file = Mmap::open(path.as_slice());
  if (file.is_none()) return None;
  Option<elf::Object> object = elf::Object::parse(file.unwrap_unchecked().bytes());
  if (object.is_none()) return None;
  DebugSections storage = DebugSections::load(object.unwrap_unchecked(), true);
  // Split units refer to addresses by index into a table that stays in the linked image, so the
  // image's `addr` section is passed along with the skeleton's base values.
  return Some(alloc::boxed::Box<Dwo>::make(::std::move(file).unwrap_unchecked(),
                                           ::std::move(storage), mapping.storage.sections.addr,
                                           skeleton));
}

// The frames from the split-DWARF file of the skeleton unit covering `svma`:
// its inlined levels, with the innermost location from the image's own line
// table. Empty when there is no such file.
Vec<dwarf::Frame> split_frames(Mapping& mapping, u64 svma, Vec<dwarf::Frame>& skeleton_frames) {
  Option<dwarf::Context::Skeleton> skeleton = mapping.context.skeleton(svma);
  if (skeleton.is_none()) return {};
  DwoSlot* slot = nullptr;
  for (DwoSlot& s : mapping.dwos)
    if (s.unit == skeleton.unwrap_unchecked().unit) slot = &s;
  if (slot == nullptr) {
    // A failed open is stored as None, so a missing file is tried once per unit for as long as the
    // mapping stays cached.
    mapping.dwos.push(
        DwoSlot{skeleton.unwrap_unchecked().unit, open_dwo(mapping, skeleton.unwrap_unchecked())});
    // Taken only after the push, which may move the existing slots.
    slot = &mapping.dwos.as_mut_slice()[mapping.dwos.len() - 1];
  }
  if (slot->dwo.is_none()) return {};
  Vec<dwarf::Frame> frames = slot->dwo.unwrap_unchecked()->context.find_frames(svma);
  if (!frames.is_empty() && !skeleton_frames.is_empty()) {
    dwarf::Frame& innermost = frames.as_mut_slice()[0];
    dwarf::Frame& located = skeleton_frames.as_mut_slice()[0];
    // Moving the file name out of the caller's list loses nothing, because resolve_address
    // discards that list whenever this function returns frames.
    innermost.file = ::std::move(located.file);
    innermost.line = located.line;
    innermost.column = located.column;
  }
  return frames;
}

// The cached mapping of a library, moved to the front; created when missing.
Option<Mapping&> mapping_for(Cache& cache, usize library) {
  for (usize i = 0; i < cache.mappings.len(); ++i) {
    if (cache.mappings.as_slice()[i].library != library) continue;
    // With A, B, C cached, a request for C leaves the order C, A, B.
    if (i > 0) {
      CacheEntry entry = cache.mappings.remove(i);
      cache.mappings.insert(0, ::std::move(entry));
    }
    return *cache.mappings.as_slice()[0].mapping;
  }
  // A failed creation is not cached: the next address tries again.
  Option<alloc::boxed::Box<Mapping>> created = create_mapping(cache.libraries.as_slice()[library]);
  // Tested before the eviction, so a failed creation does not cost another image its mapping.
  if (created.is_none()) return None;
  // Dropping the least recently used entry first keeps the count at four at most. It destroys that
  // Mapping, so a reference returned by an earlier call must not be held across this one.
  if (cache.mappings.len() == MAPPINGS_CACHE_SIZE) cache.mappings.truncate(MAPPINGS_CACHE_SIZE - 1);
  cache.mappings.insert(0, CacheEntry{library, ::std::move(created).unwrap_unchecked()});
  return *cache.mappings.as_slice()[0].mapping;
}

}  // namespace

// Calls `f` once per inlined level, innermost first, or once with just a symbol-table name. It
// makes no call when the address lies in no loaded image, the image cannot be mapped, or nothing
// covers the address.
void resolve_address(void* addr, SymbolFn f, void* data) {
  Cache& cache = symbolize::cache();
  if (!cache.filled) {
    cache.libraries = native_libraries();
    cache.mappings.reserve(MAPPINGS_CACHE_SIZE);
    cache.filled = true;
  }
  usize address = reinterpret_cast<usize>(addr);
  Option<usize> library = library_at(cache, address);
  if (library.is_none()) {
    // Libraries opened since the list was read.
    reread_libraries(cache);
    library = library_at(cache, address);
    if (library.is_none()) return;
  }
  Option<Mapping&> found = mapping_for(cache, library.unwrap_unchecked());
  if (found.is_none()) return;
  Mapping& mapping = found.unwrap_unchecked();
  // The file's tables use stated addresses: with bias 0x5000, address 0x5123 is looked up as
  // 0x123.
  u64 svma = address - cache.libraries.as_slice()[library.unwrap_unchecked()].bias;

  Vec<dwarf::Frame> frames = mapping.context.find_frames(svma);
  Vec<dwarf::Frame> split = split_frames(mapping, svma, frames);
  // An empty result keeps the skeleton's own frames as the fallback.
  if (!split.is_empty()) frames = ::std::move(split);
  if (!frames.is_empty()) {
    for (usize i = 0; i < frames.len(); ++i) {
      const dwarf::Frame& frame = frames.as_slice()[i];
      Option<Bytes> name = frame.name;
      // The outermost level is the function the symbol table names in full
      // when the debug information gives only its short name.
      if (!frame.linkage_name && i + 1 == frames.len()) {
        Option<Bytes> full = mapping.symbols.search_symtab(svma);
        if (full.is_some()) name = full;
      }
      Option<Slice<const u8>> file;
      // This views a string owned by `frames`, which is gone when this function returns, so the
      // callback must copy what it wants to keep.
      if (!frame.file.is_empty()) file = Some(frame.file.as_slice());
      // A line or column of 0 is passed on as None. The printer then omits the column, or the
      // whole "at" line when the line number is missing.
      f(data,
        Symbol(Symbol::Kind::Frame, addr,
               name.is_some() ? Option<Slice<const u8>>(Some(bytes_of(name.unwrap_unchecked())))
                              : None,
               file, frame.line != 0 ? Option<u32>(Some(frame.line)) : None,
               frame.column != 0 ? Option<u32>(Some(frame.column)) : None));
    }
    return;
  }
  // With no frames the symbol table may still name the function, but it gives no file or line.
  Option<Bytes> name = mapping.symbols.search_symtab(svma);
  if (name.is_some())
    f(data, Symbol(Symbol::Kind::Symtab, addr, Some(bytes_of(name.unwrap_unchecked())), None, None,
                   None));
}

void resolve_frame(const backtrace::libunwind::Frame& frame, SymbolFn f, void* data) {
  usize ip = reinterpret_cast<usize>(frame.ip());
  // A call at the very end of a function returns to the byte after it, which may belong to the
  // next function. For a 5-byte call at 0x1000 the return address 0x1005 becomes 0x1004, still
  // inside the call. Zero is left alone, as subtracting would wrap.
  if (ip != 0 && !frame.is_signal_frame()) ip -= 1;
  resolve_address(reinterpret_cast<void*>(ip), f, data);
}

Vec<String> cached_mapping_names() {
  Vec<String> names;
  const Cache& cache = symbolize::cache();
  for (const CacheEntry& entry : cache.mappings)
    names.push(String::from_utf8_lossy(cache.libraries.as_slice()[entry.library].name.as_slice())
                   .into_owned());
  return names;
}

// Demangling is done here, and Symbol::name() constructs a new SymbolName on each call, so a
// caller that needs the name twice should keep it. `bytes_` stays a view and must not outlive the
// symbol's storage.
SymbolName::SymbolName(Slice<const u8> bytes)
    : bytes_(bytes), demangled_(demangle::demangle(bytes)) {}

Option<Str> SymbolName::as_str() const {
  if (demangled_.is_some()) return Some(demangled_.unwrap_unchecked().as_str());
  auto text = core::str::from_utf8(bytes_);
  if (text.is_err()) return None;
  return Some(text.unwrap_unchecked());
}

}  // namespace quon::std::backtrace_impl::symbolize

namespace quon::core::fmt {

Result Display<::quon::std::backtrace_impl::symbolize::SymbolName>::fmt(
    const ::quon::std::backtrace_impl::symbolize::SymbolName& name, Formatter& f) {
  if (name.demangled().is_some()) return f.write_str(name.demangled().unwrap_unchecked().as_str());
  return str::lossy::display_fmt(name.as_bytes(), f);
}

Result Debug<::quon::std::backtrace_impl::symbolize::Symbol>::fmt(
    const ::quon::std::backtrace_impl::symbolize::Symbol& symbol, Formatter& f) {
  DebugStruct d = f.debug_struct("Symbol");
  // Held in a local because `text` below may point into its demangled string.
  Option<::quon::std::backtrace_impl::symbolize::SymbolName> name = symbol.name();
  if (name.is_some()) {
    // The readable name when there is one, else the bytes quoted.
    Option<Str> text = name.unwrap_unchecked().as_str();
    if (text.is_some())
      d.field("name", text.unwrap_unchecked());
    else
      d.field("name", str::lossy::Debug{name.unwrap_unchecked().as_bytes()});
  }
  d.field("addr", symbol.addr());
  // A missing file name or line is left out of the output instead of being shown as None.
  if (symbol.filename_raw().is_some())
    d.field("filename", str::lossy::Debug{symbol.filename_raw().unwrap_unchecked()});
  if (symbol.lineno().is_some()) d.field("lineno", symbol.lineno().unwrap_unchecked());
  return d.finish();
}

}  // namespace quon::core::fmt
