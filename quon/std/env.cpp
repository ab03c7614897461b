#include "quon/std/env.hpp"

#include <string.h>

#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/env.hpp"

namespace quon::std::env {

namespace {

// `String` of `s`, or the `unwrap` panic with its bytes.
String into_text(OsString s, Location loc) {
  Result<String, OsString> text = ::std::move(s).into_string();
  if (text.is_err()) {
    core::panicking::panic_fmt(format_args("called `Result::unwrap()` on an `Err` value: {:?}"_f,
                                           text.unwrap_err_unchecked()),
                               loc);
  }
  return ::std::move(text).unwrap_unchecked();
}

}  // namespace

Option<Vars::Item> Vars::next() {
  Option<VarsOs::Item> pair = inner_.next();
  if (pair.is_none()) return None;
  VarsOs::Item kv = ::std::move(pair).unwrap_unchecked();
  String key = into_text(::std::move(kv.first), Location{});
  String value = into_text(::std::move(kv.second), Location{});
  return Some(Item(::std::move(key), ::std::move(value)));
}

Option<String> Args::next() {
  Option<OsString> arg = inner_.next();
  if (arg.is_none()) return None;
  return Some(into_text(::std::move(arg).unwrap_unchecked(), Location{}));
}

Option<String> Args::next_back() {
  Option<OsString> arg = inner_.next_back();
  if (arg.is_none()) return None;
  return Some(into_text(::std::move(arg).unwrap_unchecked(), Location{}));
}

io::Result<PathBuf> current_dir() { return sys::unix::env::getcwd(); }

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
