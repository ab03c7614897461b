#include "quon/std/path/path.hpp"

#include <string.h>

#include "quon/std/env.hpp"
#include "quon/std/io/error/constants.hpp"

namespace quon::std::path {

namespace {

OsStr view(const u8* ptr, usize len) {
  return OsStr::from_bytes(Slice<const u8>::from_raw_parts(ptr, len));
}

bool is_dot_dot(OsStr name) {
  return name.len() == 2 && name.as_bytes().as_ptr()[0] == '.' &&
         name.as_bytes().as_ptr()[1] == '.';
}

// A file name split at its last `.`: (stem, extension). No split for `..`,
// for a name without a `.`, or one whose only `.` leads it.
struct DotSplit {
  OsStr stem;
  Option<OsStr> extension;
};
DotSplit rsplit_file_at_dot(OsStr name) {
  const u8* p = name.as_bytes().as_ptr();
  if (is_dot_dot(name)) return {name, None};
  auto dot = static_cast<const u8*>(::memrchr(p, '.', name.len()));
  if (dot == nullptr || dot == p) return {name, None};
  usize at = usize(dot - p);
  return {view(p, at), Some(view(dot + 1, name.len() - at - 1))};
}

// Before the first `.` that does not lead the name.
OsStr split_file_at_dot(OsStr name) {
  const u8* p = name.as_bytes().as_ptr();
  if (is_dot_dot(name) || name.len() < 2) return name;
  auto dot = static_cast<const u8*>(::memchr(p + 1, '.', name.len() - 1));
  return dot == nullptr ? name : view(p, usize(dot - p));
}

// `main` past the components of `prefix`, when it begins with them; walks
// forward, or backward with `next_back`.
template <Option<Component> (Components::*step)()>
Option<Components> iter_after(Components main, Components prefix) {
  for (;;) {
    Components after = main;
    Option<Component> x = (after.*step)(), y = (prefix.*step)();
    if (y.is_none()) return Some(main);
    if (x.is_none() || !(x.unwrap_unchecked() == y.unwrap_unchecked())) return None;
    main = after;
  }
}

// Whether `bytes` lies in the block of `buffer` (up to its capacity), so
// that changing the buffer could move or overwrite it.
bool inside(const Vec<u8>& buffer, Slice<const u8> bytes) {
  auto at = reinterpret_cast<usize>(bytes.as_ptr()) - reinterpret_cast<usize>(buffer.as_ptr());
  return bytes.len() != 0 && at < buffer.capacity();
}

// The capacity an amortised reservation of `additional` more bytes reaches.
usize grown(usize capacity, usize len, usize additional) {
  if (capacity - len >= additional) return capacity;
  usize required = len + additional, doubled = capacity * 2;
  usize cap = doubled > required ? doubled : required;
  return cap < 8 ? 8 : cap;
}

}  // namespace

bool operator==(Path left, Path right) { return left.components() == right.components(); }

Option<Path> Path::parent() const {
  Components comps = components();
  Option<Component> last = comps.next_back();
  if (last.is_none()) return None;
  switch (last.unwrap_unchecked().tag()) {
    case Component::Tag::Normal:
    case Component::Tag::CurDir:
    case Component::Tag::ParentDir: return Some(comps.as_path());
    default: return None;
  }
}

Option<OsStr> Path::file_name() const {
  Option<Component> last = components().next_back();
  if (last.is_none() || last.unwrap_unchecked().tag() != Component::Tag::Normal) return None;
  return Some(last.unwrap_unchecked().as_os_str());
}

Option<OsStr> Path::file_stem() const {
  return file_name().map([](OsStr name) { return rsplit_file_at_dot(name).stem; });
}

Option<OsStr> Path::extension() const {
  return file_name().and_then([](OsStr name) { return rsplit_file_at_dot(name).extension; });
}

Option<OsStr> Path::file_prefix() const { return file_name().map(split_file_at_dot); }

Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  Option<Components> rest = iter_after<&Components::next>(components(), base.components());
  if (rest.is_none()) return Err(StripPrefixError());
  return Ok(rest.unwrap_unchecked().as_path());
}

bool Path::starts_with(Path base) const {
  return iter_after<&Components::next>(components(), base.components()).is_some();
}

bool Path::ends_with(Path child) const {
  return iter_after<&Components::next_back>(components(), child.components()).is_some();
}

PathBuf Path::join(Path path) const {
  // Copying this path and pushing `path` onto it, in one allocation of the
  // capacity that those two steps would reach.
  const usize base = as_os_str().len(), n = path.as_os_str().len();
  const bool absolute = path.is_absolute();
  const bool separator = !absolute && base != 0 && as_bytes().as_ptr()[base - 1] != '/';
  usize len = absolute ? 0 : base, capacity = base;
  if (separator) capacity = grown(capacity, len++, 1);
  capacity = grown(capacity, len, n);

  PathBuf out = PathBuf::with_capacity(capacity);
  Vec<u8>& bytes = out.bytes();
  if (!absolute) bytes.extend_from_slice(as_bytes());
  if (separator) bytes.push('/');
  bytes.extend_from_slice(path.as_bytes());
  return out;
}

PathBuf Path::with_file_name(OsStr name) const {
  PathBuf out = to_path_buf();
  out.set_file_name(name);
  return out;
}

PathBuf Path::with_extension(OsStr extension) const {
  PathBuf out = to_path_buf();
  out.set_extension(extension);
  return out;
}

void PathBuf::push(Path path) {
  Vec<u8>& v = bytes();
  if (inside(v, path.as_bytes())) {
    OsString copy = OsString::from(path.as_os_str());
    return push(copy);
  }
  const bool separator = !v.is_empty() && v.as_ptr()[v.len() - 1] != '/';
  if (path.is_absolute()) {
    v.clear();
  } else if (separator) {
    v.push('/');
  }
  v.extend_from_slice(path.as_bytes());
}

bool PathBuf::pop() {
  Option<Path> parent = as_path().parent();
  if (parent.is_none()) return false;
  bytes().truncate(parent.unwrap_unchecked().as_os_str().len());
  return true;
}

void PathBuf::set_file_name(OsStr name) {
  if (inside(bytes(), name.as_bytes())) {
    OsString copy = OsString::from(name);
    return set_file_name(copy);
  }
  if (as_path().file_name().is_some()) pop();
  push(name);
}

bool PathBuf::set_extension(OsStr extension) {
  Vec<u8>& v = bytes();
  if (inside(v, extension.as_bytes())) {
    OsString copy = OsString::from(extension);
    return set_extension(copy);
  }
  Option<OsStr> stem = as_path().file_stem();
  if (stem.is_none()) return false;
  // Drops the old extension, its dot and any separators after the name.
  const u8* end = stem.unwrap_unchecked().as_bytes().as_ptr() + stem.unwrap_unchecked().len();
  v.truncate(usize(end - v.as_ptr()));
  if (!extension.is_empty()) {
    v.reserve_exact(extension.len() + 1);
    v.push('.');
    v.extend_from_slice(extension.as_bytes());
  }
  return true;
}

void PathBuf::extend(Components components) {
  for (Component c : components) push(c.as_os_str());
}

io::Result<PathBuf> absolute(Path path) {
  if (path.as_os_str().is_empty()) {
    return Err(io::Error::from_static_message(io::error::constants::EMPTY_PATH_NOT_ABSOLUTE));
  }
  Result<Path, StripPrefixError> stripped = path.strip_prefix(".");
  Components comps = (stripped.is_ok() ? stripped.unwrap_unchecked() : path).components();

  PathBuf normalized;
  Slice<const u8> bytes = path.as_bytes();
  if (path.is_absolute()) {
    // POSIX leaves the meaning of exactly two leading separators to the
    // system, so they are kept.
    if (bytes.len() >= 2 && bytes.as_ptr()[1] == '/' &&
        (bytes.len() == 2 || bytes.as_ptr()[2] != '/')) {
      (void)comps.next();  // the root, written as "//"
      normalized = PathBuf::from(Path("//"));
    }
  } else {
    normalized = QUON_TRY(env::current_dir());
  }
  normalized.extend(comps);
  // Pushing nothing adds the separator, unless there is one or no path.
  if (bytes.as_ptr()[bytes.len() - 1] == '/') normalized.push("");
  return Ok(::std::move(normalized));
}

}  // namespace quon::std::path
