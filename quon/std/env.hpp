// `std::env`: environment variables, the program's arguments, the current,
// home and temporary directories, the executable's path, and search-path
// lists.
//
//     Option<OsString> home = env::var_os("HOME");
//     Result<String, env::VarError> lang = env::var("LANG");
//     env::set_var("MODE", "fast");
//     for (String& arg : env::args()) println("{}"_f, arg);
//     for (PathBuf& dir : env::split_paths(OsStr("/bin:/usr/bin"))) use(dir);
//     io::Result<PathBuf> here = env::current_dir();
//
// Keys and values are OS strings (any bytes but NUL). Listings and argument
// iterators are snapshots taken when made. Reads and writes through this
// module are ordered by one process-wide lock; code that calls the C
// library's `setenv` directly is not.
#pragma once

#include <initializer_list>
#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/path/path.hpp"

namespace quon::std::env {

using ffi::OsStr;
using ffi::OsString;
using path::Path;
using path::PathBuf;

// The separator of search-path lists.
inline constexpr u8 PATH_SEPARATOR = ':';

// Why `var` gave no text.
class VarError {
 public:
  enum class Tag : u8 { NotPresent, NotUnicode };

  static VarError not_present() { return VarError(Tag::NotPresent, OsString()); }
  static VarError not_unicode(OsString value) {
    return VarError(Tag::NotUnicode, ::std::move(value));
  }

  Tag tag() const { return tag_; }
  // The value that was not UTF-8 (empty for `NotPresent`).
  OsStr value() const { return value_.as_os_str(); }
  OsString into_value() && { return ::std::move(value_); }
  VarError clone() const { return VarError(tag_, value_.clone()); }
  Str description() const {
    return tag_ == Tag::NotPresent ? Str("environment variable not found")
                                   : Str("environment variable was not valid unicode");
  }

  bool operator==(const VarError& other) const {
    return tag_ == other.tag_ && value_ == other.value_;
  }

 private:
  VarError(Tag tag, OsString value) : tag_(tag), value_(::std::move(value)) {}

  Tag tag_;
  OsString value_;
};

// A segment given to `join_paths` held the separator.
class JoinPathsError {
 public:
  Str description() const { return "path segment contains separator `:`"; }
  bool operator==(const JoinPathsError&) const = default;
};

namespace detail {
// The OS-string view of a key, value or list: OS strings, text, paths, and
// literals (their bytes, which need not be UTF-8).
inline OsStr as_os_str(OsStr s) { return s; }
inline OsStr as_os_str(const OsString& s) { return s.as_os_str(); }
inline OsStr as_os_str(Str s) { return OsStr(s); }
inline OsStr as_os_str(const String& s) { return OsStr(s.as_str()); }
inline OsStr as_os_str(Path p) { return p.as_os_str(); }
inline OsStr as_os_str(const PathBuf& p) { return p.as_os_str(); }
template <usize N>
OsStr as_os_str(const char (&literal)[N]) {
  return Path(literal).as_os_str();
}
}  // namespace detail

// The value of `key`; absent when unset or when `key` cannot name a
// variable (empty, or holding NUL, or `=` after its first byte).
QUON_EXPORT Option<OsString> _var_os(OsStr key);
template <class K>
Option<OsString> var_os(const K& key) {
  return _var_os(detail::as_os_str(key));
}
// The value of `key` as text: `NotPresent`, or `NotUnicode` with the bytes.
QUON_EXPORT Result<String, VarError> _var(OsStr key);
template <class K>
Result<String, VarError> var(const K& key) {
  return _var(detail::as_os_str(key));
}

// Sets `key` to `value` for this process and the children it starts.
// Panics: "failed to set environment variable `{key:?}` to `{value:?}`:
// {error}" when the key is empty or holds `=` or NUL, or the value holds NUL.
QUON_EXPORT void _set_var(OsStr key, OsStr value);
template <class K, class V>
void set_var(const K& key, const V& value) {
  _set_var(detail::as_os_str(key), detail::as_os_str(value));
}
// Panics: "failed to remove environment variable `{key:?}`: {error}", for
// the keys `set_var` rejects.
QUON_EXPORT void _remove_var(OsStr key);
template <class K>
void remove_var(const K& key) {
  _remove_var(detail::as_os_str(key));
}

// The environment's (key, value) pairs when called.
class VarsOs : public core::iter::RangeFor<VarsOs, ::std::pair<OsString, OsString>> {
 public:
  using Item = ::std::pair<OsString, OsString>;
  explicit VarsOs(Vec<Item> items) : items_(::std::move(items)) {}
  Option<Item> next() {
    if (front_ == items_.len()) return None;
    return Some(::std::move(items_.as_mut_slice()[front_++]));
  }
  usize len() const { return items_.len() - front_; }
  // The pairs not yet taken.
  Slice<const Item> as_slice() const {
    return Slice<const Item>::from_raw_parts(items_.as_ptr() + front_, len());
  }

 private:
  Vec<Item> items_;
  usize front_ = 0;
};

// The pairs of `VarsOs` as text. Panics on a key or value that is not
// UTF-8: "called `Result::unwrap()` on an `Err` value" and its bytes.
class Vars : public core::iter::RangeFor<Vars, ::std::pair<String, String>> {
 public:
  using Item = ::std::pair<String, String>;
  explicit Vars(VarsOs inner) : inner_(::std::move(inner)) {}
  QUON_EXPORT Option<Item> next();
  usize len() const { return inner_.len(); }

 private:
  VarsOs inner_;
};

QUON_EXPORT VarsOs vars_os();
inline Vars vars() { return Vars(vars_os()); }

// The program's arguments as the C runtime holds them when called, the
// program's name first. Double-ended.
class ArgsOs : public core::iter::RangeFor<ArgsOs, OsString> {
 public:
  explicit ArgsOs(Vec<OsString> items) : items_(::std::move(items)), back_(items_.len()) {}
  Option<OsString> next() {
    if (front_ == back_) return None;
    return Some(::std::move(items_.as_mut_slice()[front_++]));
  }
  Option<OsString> next_back() {
    if (front_ == back_) return None;
    return Some(::std::move(items_.as_mut_slice()[--back_]));
  }
  usize len() const { return back_ - front_; }
  // The arguments not yet taken.
  Slice<const OsString> as_slice() const {
    return Slice<const OsString>::from_raw_parts(items_.as_ptr() + front_, len());
  }

 private:
  Vec<OsString> items_;
  usize front_ = 0;
  usize back_;
};

// The arguments as text. Panics on one that is not UTF-8: "called
// `Result::unwrap()` on an `Err` value" and its bytes.
class Args : public core::iter::RangeFor<Args, String> {
 public:
  explicit Args(ArgsOs inner) : inner_(::std::move(inner)) {}
  QUON_EXPORT Option<String> next();
  QUON_EXPORT Option<String> next_back();
  usize len() const { return inner_.len(); }
  Slice<const OsString> as_slice() const { return inner_.as_slice(); }

 private:
  ArgsOs inner_;
};

QUON_EXPORT ArgsOs args_os();
inline Args args() { return Args(args_os()); }

// Growing its buffer as far as the path needs.
QUON_EXPORT io::Result<PathBuf> current_dir();
QUON_EXPORT io::Result<void> set_current_dir(Path path);
// "HOME" when set (even empty), else the user database's entry.
QUON_EXPORT Option<PathBuf> home_dir();
// "TMPDIR" when set, else "/tmp".
QUON_EXPORT PathBuf temp_dir();
// The path the program was started by, as given: not resolved, and stale
// after a change of directory when it is relative.
QUON_EXPORT io::Result<PathBuf> current_exe();

// The pieces of a search-path list between its separators, empty ones too.
class SplitPaths : public core::iter::RangeFor<SplitPaths, PathBuf> {
 public:
  explicit SplitPaths(OsStr value) : rest_(value.as_bytes()) {}
  QUON_EXPORT Option<PathBuf> next();

 private:
  Slice<const u8> rest_;
  bool done_ = false;
};

// `value` must outlive the iterator.
template <class V>
SplitPaths split_paths(const V& value) {
  return SplitPaths(detail::as_os_str(value));
}

namespace detail {
// Appends `item` to the list `joined`, after a separator unless it is the
// first.
QUON_EXPORT Result<void, JoinPathsError> join_path(OsString& joined, bool first, Path item);
}  // namespace detail

// The paths as one search-path list; `JoinPathsError` when one holds the
// separator.
template <class R>
Result<OsString, JoinPathsError> join_paths(const R& items) {
  OsString joined;
  bool first = true;
  for (const auto& item : items) {
    QUON_TRY(detail::join_path(joined, first, Path(item)));
    first = false;
  }
  return Ok(::std::move(joined));
}
inline Result<OsString, JoinPathsError> join_paths(::std::initializer_list<Path> items) {
  return join_paths<::std::initializer_list<Path>>(items);
}

}  // namespace quon::std::env

namespace quon::core::fmt {

template <>
struct Display<::quon::std::env::VarError> {
  QUON_EXPORT static Result fmt(const ::quon::std::env::VarError& e, Formatter& f);
};
template <>
struct Debug<::quon::std::env::VarError> {
  static Result fmt(const ::quon::std::env::VarError& e, Formatter& f) {
    if (e.tag() == ::quon::std::env::VarError::Tag::NotPresent) return f.write_str("NotPresent");
    return f.debug_tuple_field1_finish("NotUnicode", e.value());
  }
};

template <>
struct Display<::quon::std::env::JoinPathsError> {
  static Result fmt(const ::quon::std::env::JoinPathsError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Debug<::quon::std::env::JoinPathsError> {
  static Result fmt(const ::quon::std::env::JoinPathsError&, Formatter& f) {
    return f.debug_struct_field1_finish("JoinPathsError", "inner", from_fn([](Formatter& g) {
                                          return g.write_str("JoinPathsError");
                                        }));
  }
};

// The listings print no entries: they may hold secrets.
template <>
struct Debug<::quon::std::env::VarsOs> {
  static Result fmt(const ::quon::std::env::VarsOs&, Formatter& f) {
    return f.debug_struct("VarOs").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::env::Vars> {
  static Result fmt(const ::quon::std::env::Vars&, Formatter& f) {
    return f.debug_struct("Vars").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::env::SplitPaths> {
  static Result fmt(const ::quon::std::env::SplitPaths&, Formatter& f) {
    return f.debug_struct("SplitPaths").finish_non_exhaustive();
  }
};

template <>
struct Debug<::quon::std::env::ArgsOs> {
  static Result fmt(const ::quon::std::env::ArgsOs& a, Formatter& f) {
    return f.debug_struct_field1_finish("ArgsOs", "inner", a.as_slice());
  }
};
template <>
struct Debug<::quon::std::env::Args> {
  static Result fmt(const ::quon::std::env::Args& a, Formatter& f) {
    return f.debug_struct_field1_finish("Args", "inner", a.as_slice());
  }
};

}  // namespace quon::core::fmt
