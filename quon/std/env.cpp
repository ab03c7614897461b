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
    core::panicking::panic_fmt(
        format_args("failed to remove environment variable `{:?}`: {}"_f, key, r.unwrap_err_unchecked()),
        Location{});
  }
}

VarsOs vars_os() { return VarsOs(sys::unix::env::env()); }

Option<Vars::Item> Vars::next() {
  Option<VarsOs::Item> pair = inner_.next();
  if (pair.is_none()) return None;
  VarsOs::Item kv = ::std::move(pair).unwrap_unchecked();
  String key = ::std::move(kv.first).into_string().unwrap();
  String value = ::std::move(kv.second).into_string().unwrap();
  return Some(Item(::std::move(key), ::std::move(value)));
}

ArgsOs args_os() { return ArgsOs(sys::unix::env::args()); }

Option<String> Args::next() {
  Option<OsString> arg = inner_.next();
  if (arg.is_none()) return None;
  return Some(::std::move(arg).unwrap_unchecked().into_string().unwrap());
}

Option<String> Args::next_back() {
  Option<OsString> arg = inner_.next_back();
  if (arg.is_none()) return None;
  return Some(::std::move(arg).unwrap_unchecked().into_string().unwrap());
}

io::Result<PathBuf> current_dir() { return sys::unix::env::getcwd(); }
io::Result<void> set_current_dir(Path path) { return sys::unix::env::chdir(path); }
Option<PathBuf> home_dir() { return sys::unix::env::home_dir(); }
PathBuf temp_dir() { return sys::unix::env::temp_dir(); }
io::Result<PathBuf> current_exe() { return sys::unix::env::current_exe(); }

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
Result<void, JoinPathsError> join_path(OsString& joined, bool first, Path item) {
  Slice<const u8> bytes = item.as_bytes();
  if (::memchr(bytes.as_ptr(), PATH_SEPARATOR, bytes.len()) != nullptr) return Err(JoinPathsError());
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
