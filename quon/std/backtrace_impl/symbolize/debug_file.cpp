/*
 * Finds the separate file that holds the debug information of a stripped image. find_debug_file
 * first looks up the build id under /usr/lib/debug, then tries the name from the image's debug
 * link in three places. A candidate is accepted only if its content matches, by build id in the
 * first case and by CRC-32 of the whole file in the second. Failure of every attempt gives None.
 */
#include "quon/std/backtrace_impl/symbolize/debug_file.hpp"

#include <string.h>

#include "quon/std/fs.hpp"

namespace quon::std::backtrace_impl::symbolize {
namespace {

struct Crc32Table {
  u32 entries[256];
  constexpr Crc32Table() : entries() {
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      // One step per bit, lowest bit first. For i = 128, seven shifts bring c to 1 and the eighth
      // gives 0xedb88320, so that is entries[128].
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
  }
};
constexpr Crc32Table CRC32;

void append(Vec<u8>& out, const char* text) {
  out.extend_from_slice(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(text), ::strlen(text)));
}
void append(Vec<u8>& out, Bytes b) {
  out.extend_from_slice(Slice<const u8>::from_raw_parts(b.ptr, b.len));
}

bool same_bytes(Option<Bytes> a, Option<Bytes> b) {
  // Two missing ids do not count as equal.
  return a.is_some() && b.is_some() && a.unwrap_unchecked().len == b.unwrap_unchecked().len &&
         ::memcmp(a.unwrap_unchecked().ptr, b.unwrap_unchecked().ptr, a.unwrap_unchecked().len) ==
             0;
}

Option<Mmap> by_build_id(Bytes id) {
  // The first byte names a directory and the rest the file, so the id ab cd ef gives
  // "ab/cdef.debug". A single byte would leave the file name empty.
  if (id.len < 2) return None;
  static constexpr char HEX[] = "0123456789abcdef";
  Vec<u8> path;
  append(path, "/usr/lib/debug/.build-id/");
  for (usize i = 0; i < id.len; ++i) {
    path.push(static_cast<u8>(HEX[id.ptr[i] >> 4]));
    path.push(static_cast<u8>(HEX[id.ptr[i] & 15]));
    if (i == 0) path.push('/');
  }
  append(path, ".debug");
  Option<Mmap> file = Mmap::open(path.as_slice());
  if (file.is_none()) return None;
  Option<elf::Object> object = elf::Object::parse(file.unwrap_unchecked().bytes());
  // The file may be stale or belong to another build, so its own id must match too.
  if (object.is_none() || !same_bytes(object.unwrap_unchecked().build_id(), Some(id))) return None;
  return file;
}

// The directory of the image's real path, with its trailing '/'.
Vec<u8> image_directory(Slice<const u8> image_path) {
  // Resolving links matters for the program itself, whose path is "/proc/self/exe": its debug file
  // lies beside the real executable. If that fails the path is used as given.
  io::Result<path::PathBuf> real = fs::canonicalize(ffi::OsStr::from_bytes(image_path));
  Vec<u8> dir = real.is_ok() ? ::std::move(real).unwrap_unchecked().into_os_string().into_vec()
                             : Vec<u8>::from_slice(image_path);
  while (!dir.is_empty() && dir.as_slice()[dir.len() - 1] != '/') dir.truncate(dir.len() - 1);
  return dir;
}

}  // namespace

u32 debuglink_crc32(Bytes data) {
  // The value is inverted at the start and again at the end; empty data therefore gives 0.
  u32 c = 0xffffffffu;
  for (usize i = 0; i < data.len; ++i) c = CRC32.entries[(c ^ data.ptr[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

Option<Mmap> find_debug_file(Slice<const u8> image_path, const elf::Object& image) {
  if (image.build_id().is_some()) {
    Option<Mmap> found = by_build_id(image.build_id().unwrap_unchecked());
    if (found.is_some()) return found;
  }
  if (image.debuglink().is_none()) return None;
  elf::DebugLink link = image.debuglink().unwrap_unchecked();
  if (::memchr(link.name.ptr, '/', link.name.len) != nullptr) return None;  // a name, never a path
  Vec<u8> dir = image_directory(image_path);
  if (dir.is_empty()) return None;
  // For the directory "/opt/app/" and the name "x.debug" this tries "/opt/app/x.debug",
  // "/opt/app/.debug/x.debug" and "/usr/lib/debug/opt/app/x.debug". The last prefix goes in front
  // and has no trailing slash, because the directory brings its own.
  for (const char* prefix : {"", ".debug/", "/usr/lib/debug"}) {
    Vec<u8> path;
    if (prefix[0] == '/') append(path, prefix);
    path.extend_from_slice(dir.as_slice());
    if (prefix[0] != '/') append(path, prefix);
    append(path, link.name);
    Option<Mmap> file = Mmap::open(path.as_slice());
    if (file.is_some() && debuglink_crc32(file.unwrap_unchecked().bytes()) == link.crc) return file;
  }
  return None;
}

}  // namespace quon::std::backtrace_impl::symbolize
