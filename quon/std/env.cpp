/*
 * Puts a typed interface over the Unix layer's environment calls, turning their outcomes into
 * options, error values or panics. Text variants fetch OS strings first and check them as UTF-8
 * afterwards. The text iterators peek at the next item through `as_slice`, check it, and only then
 * take it from the wrapped iterator. Search-path lists are split and joined on a single separator
 * byte, with no quoting or escaping.
 */
#include "quon/std/env.hpp"

#include <string.h>

#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/env.hpp"

namespace quon::std::env {

Option<OsString> _var_os(OsStr key) { return sys::unix::env::getenv(key); }

Result<String, VarError> _var(OsStr key) {
  Option<OsString> value = _var_os(key);
  if (value.is_none()) return Err(VarError::not_present());
  Result<String, OsString> text = ::std::move(value).unwrap_unchecked().into_string();
  // A failed conversion hands the string back unchanged, so the error carries the variable's exact
  // bytes.
  if (text.is_err()) return Err(VarError::not_unicode(::std::move(text).unwrap_err_unchecked()));
  return Ok(::std::move(text).unwrap_unchecked());
}

void _set_var(OsStr key, OsStr value) {
  io::Result<void> r = sys::unix::env::setenv(key, value);
  if (r.is_err()) {
    core::panicking::panic_fmt(
        format_args("failed to set environment variable `{:?}` to `{:?}`: {}"_f, key, value,
                    r.unwrap_err_unchecked()),
        Location{});
  }
}

void _remove_var(OsStr key) {
  io::Result<void> r = sys::unix::env::unsetenv(key);
  if (r.is_err()) {
    core::panicking::panic_fmt(format_args("failed to remove environment variable `{:?}`: {}"_f,
                                           key, r.unwrap_err_unchecked()),
                               Location{});
  }
}

VarsOs vars_os() { return VarsOs(sys::unix::env::env()); }

namespace {

// Panics as unwrapping the conversion of `s` to text would. It runs while
// `s` still belongs to the caller's iterator: a panic through library
// frames destroys nothing, so a value moved out first would leak.
void check_text(const OsString& s, Location loc) {
  if (s.as_os_str().to_str().is_none()) {
    core::panicking::panic_fmt(
        format_args("called `Result::unwrap()` on an `Err` value: {:?}"_f, s), loc);
  }
}
// Does no validation of its own: the caller must already have passed this same string through
// `check_text`.
String into_checked_text(OsString s) {
  return String::from_utf8_unchecked(::std::move(s).into_vec());
}

}  // namespace

Option<Vars::Item> Vars::next() {
  // This test also covers the index and the unchecked unwrap below, which both need a remaining
  // pair.
  if (inner_.len() == 0) return None;
  // Refers to the slot that `next()` moves from, so it must not be read after that call.
  const VarsOs::Item& front = inner_.as_slice()[0];
  check_text(front.first, Location{});
  check_text(front.second, Location{});
  VarsOs::Item kv = inner_.next().unwrap_unchecked();
  return Some(
      Item(into_checked_text(::std::move(kv.first)), into_checked_text(::std::move(kv.second))));
}

ArgsOs args_os() { return ArgsOs(sys::unix::env::args()); }

Option<String> Args::next() {
  if (inner_.len() == 0) return None;
  check_text(inner_.as_slice()[0], Location{});
  return Some(into_checked_text(inner_.next().unwrap_unchecked()));
}

Option<String> Args::next_back() {
  if (inner_.len() == 0) return None;
  // The slice starts at the first untaken argument, so its last index is the one `next_back`
  // takes: with five arguments, one taken from each end, index 2 is argument 3.
  check_text(inner_.as_slice()[inner_.len() - 1], Location{});
  return Some(into_checked_text(inner_.next_back().unwrap_unchecked()));
}

io::Result<PathBuf> current_dir() { return sys::unix::env::getcwd(); }
io::Result<void> set_current_dir(Path path) { return sys::unix::env::chdir(path); }
Option<PathBuf> home_dir() { return sys::unix::env::home_dir(); }
PathBuf temp_dir() { return sys::unix::env::temp_dir(); }
io::Result<PathBuf> current_exe() { return sys::unix::env::current_exe(); }

// An empty remainder is still a piece, so `done_` marks the end, not an empty `rest_`: "a:" gives
// "a", then "", then none.
Option<PathBuf> SplitPaths::next() {
  if (done_) return None;
  const u8* p = rest_.as_ptr();
  auto sep = static_cast<const u8*>(::memchr(p, PATH_SEPARATOR, rest_.len()));
  usize len = sep ? usize(sep - p) : rest_.len();
  PathBuf piece = PathBuf::from(Path(OsStr::from_bytes(rest_.slice_to(len))));
  if (sep) {
    rest_ = rest_.slice_from(len + 1);
  } else {
    done_ = true;
  }
  return Some(::std::move(piece));
}

namespace detail {
// The separator check precedes both pushes, so a rejected item leaves `joined` as it was. `first`
// is passed in because an empty `joined` may already hold an empty path: "" then "b" must give
// ":b".
Result<void, JoinPathsError> join_path(OsString& joined, bool first, Path item) {
  Slice<const u8> bytes = item.as_bytes();
  if (::memchr(bytes.as_ptr(), PATH_SEPARATOR, bytes.len()) != nullptr)
    return Err(JoinPathsError());
  if (!first) joined.push(OsStr(":"));
  joined.push(item.as_os_str());
  return Ok();
}
}  // namespace detail

}  // namespace quon::std::env

namespace quon::core::fmt {
Result Display<::quon::std::env::VarError>::fmt(const ::quon::std::env::VarError& e, Formatter& f) {
  if (e.tag() == ::quon::std::env::VarError::Tag::NotPresent) return f.pad(e.description());
  return f.write_fmt(format_args("environment variable was not valid unicode: {:?}"_f, e.value()));
}
}  // namespace quon::core::fmt
