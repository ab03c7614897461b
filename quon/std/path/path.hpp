// `Path`, a borrowed view of path bytes, and `PathBuf`, the owned and
// growable form; every operation is lexical (nothing asks the file system
// except `absolute`, which reads the current directory).
//
//     Path p = "/srv/www/index.html";
//     Option<Path> dir = p.parent();        // Some("/srv/www")
//     Option<OsStr> stem = p.file_stem();   // Some("index")
//     Option<OsStr> ext = p.extension();    // Some("html")
//     PathBuf b = p.with_extension(OsStr("gz"));   // "/srv/www/index.gz"
//     b.push("a/b");                               // "/srv/www/index.gz/a/b"
//     print("{}"_f, p.display());
//
// Paths are equal when their components are (`a//b/` == `a/./b`), and order
// component by component. Anything that is a path view (`Path`, `PathBuf`,
// `OsStr`, `OsString`, `Str`, `String`, a literal) converts implicitly.
#pragma once

#include <compare>
#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash/hash.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/result.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/path/component.hpp"
#include "quon/std/path/components.hpp"

namespace quon::std::path {

using ffi::OsString;

class Ancestors;
class Display;
class BoxedPath;
class PathBuf;

// `strip_prefix` found the path does not start with the base.
class StripPrefixError {
 public:
  Str description() const { return "prefix not found"; }
  bool operator==(const StripPrefixError&) const = default;
};

class Path {
 public:
  constexpr Path() = default;
  Path(OsStr s) : inner_(s) {}
  Path(Str text) : inner_(text) {}
  Path(const OsString& s) : inner_(s.as_os_str()) {}
  Path(const String& text) : inner_(text.as_str()) {}
  // A literal: its bytes without the terminator, which need not be UTF-8.
  template <usize N>
  Path(const char (&literal)[N])
      : inner_(OsStr::from_bytes(
            Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(literal), N - 1))) {}

  OsStr as_os_str() const { return inner_; }
  Slice<const u8> as_bytes() const { return inner_.as_bytes(); }
  Option<Str> to_str() const { return inner_.to_str(); }
  Cow<Str> to_string_lossy() const { return inner_.to_string_lossy(); }
  inline PathBuf to_path_buf() const;

  // Whether the path begins with `/` (the same test as `has_root` here).
  bool is_absolute() const { return !inner_.is_empty() && as_bytes().as_ptr()[0] == '/'; }
  bool has_root() const { return is_absolute(); }
  bool is_relative() const { return !is_absolute(); }

  Components components() const { return Components(as_bytes()); }
  Iter iter() const { return Iter(components()); }
  // This path, then each parent in turn.
  inline Ancestors ancestors() const;
  // Lossy text for printing.
  inline Display display() const;

  // Without its last component; absent for the root and the empty path.
  QUON_EXPORT Option<Path> parent() const;
  // The last component when it is a name (not `/`, `.` or `..`).
  QUON_EXPORT Option<OsStr> file_name() const;
  // The file name without its extension (`foo.tar` of `foo.tar.gz`).
  QUON_EXPORT Option<OsStr> file_stem() const;
  // After the last `.` of the file name, unless that `.` leads it.
  QUON_EXPORT Option<OsStr> extension() const;
  // Before the first `.` of the file name that does not lead it (`foo` of
  // `foo.tar.gz`).
  QUON_EXPORT Option<OsStr> file_prefix() const;

  // The rest after `base`, matched by whole components.
  QUON_EXPORT Result<Path, StripPrefixError> strip_prefix(Path base) const;
  QUON_EXPORT bool starts_with(Path base) const;
  QUON_EXPORT bool ends_with(Path child) const;

  // This path with `path` pushed onto it (see `PathBuf::push`).
  QUON_EXPORT PathBuf join(Path path) const;
  QUON_EXPORT PathBuf with_file_name(OsStr name) const;
  QUON_EXPORT PathBuf with_extension(OsStr extension) const;

  // What the file system says the path names (defined with `std::fs`); an
  // error, a missing file among them, answers false.
  QUON_EXPORT bool is_file() const;     // follows a final link
  QUON_EXPORT bool is_dir() const;      // follows a final link
  QUON_EXPORT bool is_symlink() const;  // the final link itself

 private:
  OsStr inner_;
};

// Component-wise, so `a/b`, `a//b`, `a/./b` and `a/b/` are all equal.
QUON_EXPORT bool operator==(Path left, Path right);
inline ::std::weak_ordering operator<=>(Path left, Path right) {
  return compare_components(left.components(), right.components());
}

class PathBuf {
 public:
  PathBuf() = default;
  static PathBuf with_capacity(usize capacity) {
    return PathBuf(OsString::with_capacity(capacity));
  }
  // A copy of `path` with exactly its length as capacity.
  static PathBuf from(Path path) { return PathBuf(OsString::from(path.as_os_str())); }
  // Take over the buffer.
  static PathBuf from(OsString s) { return PathBuf(::std::move(s)); }
  static PathBuf from(String text) { return PathBuf(OsString::from(::std::move(text))); }

  PathBuf clone() const { return PathBuf(inner_.clone()); }

  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  OsStr as_os_str() const { return inner_.as_os_str(); }
  OsString into_os_string() && { return ::std::move(inner_); }
  inline BoxedPath into_boxed_path() &&;

  // Appends `path` after a `/` when this does not end with one; an absolute
  // `path` replaces the whole buffer. `path` may view this buffer.
  QUON_EXPORT void push(Path path);
  // Truncates to the parent; false (and unchanged) when there is none.
  QUON_EXPORT bool pop();
  // Replaces the file name, or appends `name` when there is none.
  QUON_EXPORT void set_file_name(OsStr name);
  // Replaces the extension (an empty one removes it); false (and unchanged)
  // when there is no file name.
  QUON_EXPORT bool set_extension(OsStr extension);
  // Pushes each component's text in turn.
  QUON_EXPORT void extend(Components components);

  usize capacity() const { return inner_.capacity(); }
  void clear() { inner_.clear(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  Result<void, ::quon::alloc::collections::TryReserveError> try_reserve(usize additional) {
    return inner_.try_reserve(additional);
  }
  Result<void, ::quon::alloc::collections::TryReserveError> try_reserve_exact(usize additional) {
    return inner_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { inner_.shrink_to_fit(); }

 private:
  friend class Path;
  explicit PathBuf(OsString inner) : inner_(::std::move(inner)) {}
  Vec<u8>& bytes() { return inner_.as_inner_mut().as_mut_vec(); }

  OsString inner_;
};

// A path in a block of exactly its length.
class BoxedPath {
 public:
  BoxedPath() = default;
  static BoxedPath from(Path path) { return BoxedPath(ffi::BoxedOsStr::from(path.as_os_str())); }
  BoxedPath clone() const { return BoxedPath(inner_.clone()); }

  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  // Takes over the block: capacity = length.
  PathBuf into_path_buf() && { return PathBuf::from(::std::move(inner_).into_os_string()); }

 private:
  explicit BoxedPath(ffi::BoxedOsStr inner) : inner_(::std::move(inner)) {}
  friend class PathBuf;

  ffi::BoxedOsStr inner_;
};

// A path and then its parents, up to and including the root or the empty
// path: `a/b` gives `a/b`, `a` and the empty path.
class Ancestors : public core::iter::RangeFor<Ancestors, Path> {
 public:
  explicit Ancestors(Path path) : next_(Some(path)) {}
  Option<Path> next() {
    Option<Path> out = next_;
    if (out.is_some()) next_ = out.unwrap_unchecked().parent();
    return out;
  }
  Option<Path> peek() const { return next_; }

 private:
  Option<Path> next_;
};

// A path shown as text, each invalid sequence replaced by U+FFFD.
class Display {
 public:
  explicit Display(Path path) : path_(path) {}
  Path path() const { return path_; }

 private:
  Path path_;
};

// `path` as an absolute path, made lexically: relative paths are joined to
// the current directory, `.` components and repeated separators dropped,
// `..` kept, a leading `//` and a trailing `/` kept. `InvalidInput` for the
// empty path; otherwise only the current directory's error.
QUON_EXPORT io::Result<PathBuf> absolute(Path path);

inline PathBuf Path::to_path_buf() const { return PathBuf::from(*this); }
inline Ancestors Path::ancestors() const { return Ancestors(*this); }
inline Display Path::display() const { return Display(*this); }
inline Path Iter::as_path() const { return inner_.as_path(); }
inline BoxedPath PathBuf::into_boxed_path() && {
  return BoxedPath(::std::move(inner_).into_boxed_os_str());
}

}  // namespace quon::std::path

namespace quon::core::fmt {

template <>
struct Debug<::quon::std::path::Path> {
  static Result fmt(::quon::std::path::Path p, Formatter& f) {
    return Debug<::quon::std::ffi::OsStr>::fmt(p.as_os_str(), f);
  }
};
template <>
struct Debug<::quon::std::path::PathBuf> : Debug<::quon::std::path::Path> {};
template <>
struct Debug<::quon::std::path::BoxedPath> : Debug<::quon::std::path::Path> {};

template <>
struct Display<::quon::std::path::Display> {
  static Result fmt(const ::quon::std::path::Display& d, Formatter& f) {
    return d.path().as_os_str().as_inner().display(f);
  }
};
template <>
struct Debug<::quon::std::path::Display> {
  static Result fmt(const ::quon::std::path::Display& d, Formatter& f) {
    return Debug<::quon::std::ffi::OsStr>::fmt(d.path().as_os_str(), f);
  }
};

template <>
struct Debug<::quon::std::path::Ancestors> {
  static Result fmt(const ::quon::std::path::Ancestors& a, Formatter& f) {
    return f.debug_struct_field1_finish("Ancestors", "next", a.peek());
  }
};

template <>
struct Display<::quon::std::path::StripPrefixError> {
  static Result fmt(const ::quon::std::path::StripPrefixError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Debug<::quon::std::path::StripPrefixError> {
  static Result fmt(const ::quon::std::path::StripPrefixError&, Formatter& f) {
    return f.debug_tuple_field1_finish("StripPrefixError", result::detail::Unit{});
  }
};

}  // namespace quon::core::fmt

namespace quon::core::hash {
// Component by component, as paths compare: `a/b`, `a//b` and `a/./b/`
// hash alike. A component's bytes are length-prefixed and no `Normal` one
// contains "/", so distinct component lists feed distinct bytes.
template <>
struct Hash<::quon::std::path::Path> {
  template <class H>
  static void hash(::quon::std::path::Path p, H& state) {
    usize count = 0;
    for (const ::quon::std::path::Component& c : p.components()) {
      hash::hash(c.as_os_str(), state);
      ++count;
    }
    state.write_usize(count);
  }
};
template <>
struct Hash<::quon::std::path::PathBuf> {
  template <class H>
  static void hash(const ::quon::std::path::PathBuf& p, H& state) {
    Hash<::quon::std::path::Path>::hash(p.as_path(), state);
  }
};
template <>
inline constexpr bool is_equivalent<::quon::std::path::Path, ::quon::std::path::PathBuf> = true;
}  // namespace quon::core::hash
