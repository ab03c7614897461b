/*
 * Copies what the C library knows about the process into owned strings and paths, and changes its
 * environment and current directory. Environment readers hold the read side of `ENV_LOCK` until
 * their copies are made, since the C library's pointers can go stale at the next change; both
 * writers go through `locked_write`. `home_dir` and `temp_dir` look at variables through `getenv`,
 * so they take the lock too and must not be called with the write side held. Functions that have a
 * C call fill a vector allocate capacity first and set the length only after success.
 */
#include "quon/std/sys/unix/env.hpp"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/darwin/crt_externs.hpp"
#include "quon/std/sys/unix/darwin/dyld.hpp"
#include "quon/std/sys/unix/os.hpp"

namespace quon::std::sys::unix::env {

using common::small_c_string::run_path_with_cstr;
using common::small_c_string::run_with_cstr;
using core::ffi::CStr;

// Constant initialisation makes the lock usable by code that runs before `main`, whatever the
// order of static initialisers.
constinit const locks::RwLock ENV_LOCK;

namespace {

Slice<const u8> c_bytes(const char* s, usize len) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), len);
}
OsString copy_c_string(const char* s) {
  return OsString::from(OsStr::from_bytes(c_bytes(s, ::strlen(s))));
}

// The write side of `ENV_LOCK` around one call; `errno` is kept for the
// caller.
template <class F>
io::Result<void> locked_write(F call) {
  ENV_LOCK.write();
  int r = call();
  // Saved before unlocking, because the unlock may itself make calls that overwrite `errno`. The
  // value means something only when `r` is -1.
  int code = errno;
  ENV_LOCK.write_unlock();
  if (r == -1) return Err(io::Error::from_raw_os_error(code));
  return Ok();
}

}  // namespace

Option<OsString> getenv(OsStr key) {
  Slice<const u8> k = key.as_bytes();
  // The search starts at the second byte, so "=A" passes and "A=B" is refused, matching how `env`
  // splits entries.
  if (k.is_empty() || (k.len() > 1 && ::memchr(k.as_ptr() + 1, '=', k.len() - 1) != nullptr)) {
    return None;
  }
  io::Result<Option<OsString>> found = run_with_cstr(k, [](CStr c) -> io::Result<Option<OsString>> {
    // Lives until the lambda returns, so the value is copied before a writer can replace it.
    EnvReadGuard guard;
    const char* value = ::getenv(c.as_ptr());
    if (value == nullptr) return Ok(Option<OsString>());
    return Ok(Some(copy_c_string(value)));
  });
  // A key holding NUL names no variable.
  if (found.is_err()) return None;
  return ::std::move(found).unwrap_unchecked();
}

io::Result<void> setenv(OsStr key, OsStr value) {
  return run_with_cstr(key.as_bytes(), [&](CStr k) {
    return run_with_cstr(value.as_bytes(), [&](CStr v) {
      // Both strings are converted before the lock is taken, so a NUL in either returns early
      // without touching it. The final 1 replaces an existing value.
      return locked_write([&] { return ::setenv(k.as_ptr(), v.as_ptr(), 1); });
    });
  });
}

io::Result<void> unsetenv(OsStr key) {
  return run_with_cstr(key.as_bytes(),
                       [](CStr k) { return locked_write([&] { return ::unsetenv(k.as_ptr()); }); });
}

Vec<::std::pair<OsString, OsString>> env() {
  Vec<::std::pair<OsString, OsString>> out;
  // Covers the whole walk: a concurrent `setenv` could reallocate the array or free an entry.
  EnvReadGuard guard;
  for (char** entry = *darwin::_NSGetEnviron(); entry != nullptr && *entry != nullptr; ++entry) {
    const char* e = *entry;
    usize len = ::strlen(e);
    // An empty entry would make `len - 1` wrap round to a huge search length.
    if (len == 0) continue;
    // "=A=b" has length 4 and its separator at index 2, giving key "=A" and a value of 4 - 2 - 1 =
    // 1 byte, "b".
    auto eq = static_cast<const char*>(::memchr(e + 1, '=', len - 1));
    if (eq == nullptr) continue;
    usize key_len = usize(eq - e);
    out.push(::std::pair(OsString::from(OsStr::from_bytes(c_bytes(e, key_len))),
                         OsString::from(OsStr::from_bytes(c_bytes(eq + 1, len - key_len - 1)))));
  }
  return out;
}

Vec<OsString> args() {
  const int argc = *darwin::_NSGetArgc();
  char** argv = *darwin::_NSGetArgv();
  Vec<OsString> out = Vec<OsString>::with_capacity(argc > 0 ? usize(argc) : 0);
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    out.push(copy_c_string(argv[i]));
  return out;
}

io::Result<path::PathBuf> getcwd() {
  Vec<u8> buf = Vec<u8>::with_capacity(512);
  for (;;) {
    char* at = reinterpret_cast<char*>(buf.as_ptr());
    if (::getcwd(at, buf.capacity()) != nullptr) {
      buf.set_len(::strlen(at));
      buf.shrink_to_fit();
      return Ok(path::PathBuf::from(OsString::from_vec(::std::move(buf))));
    }
    if (errno != ERANGE) return Err(io::Error::last_os_error());
    // The length is still 0, so only a request above the present capacity forces growth: 512 asks
    // for 513.
    buf.reserve(buf.capacity() + 1);  // amortised growth: at least double
  }
}

io::Result<void> chdir(path::Path path) {
  return run_path_with_cstr(path.as_os_str(), [](CStr p) -> io::Result<void> {
    QUON_TRY(cvt(::chdir(p.as_ptr())));
    return Ok();
  });
}

Option<path::PathBuf> home_dir() {
  // A variable that is set but empty still counts, and gives an empty path; the user database is
  // read only when it is unset.
  if (Option<OsString> home = getenv(OsStr("HOME")); home.is_some()) {
    return Some(path::PathBuf::from(::std::move(home).unwrap_unchecked()));
  }
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // `sysconf` returns -1 when it has no limit to suggest, which must not be cast to a size.
  Vec<u8> buf = Vec<u8>::with_capacity(suggested < 0 ? 512 : usize(suggested));
  for (;;) {
    struct passwd record;
    struct passwd* result = nullptr;
    int r = ::getpwuid_r(::getuid(), &record, reinterpret_cast<char*>(buf.as_ptr()), buf.capacity(),
                         &result);
    // The suggested size is only a hint: an entry may need more.
    if (r == ERANGE) {
      buf.reserve(buf.capacity() + 1);
      continue;
    }
    // `getpwuid_r` returns its error number directly; a user without an entry gives 0 and a null
    // `result`.
    if (r != 0 || result == nullptr) return None;
    // `pw_dir` points into `buf`, so it is copied before the buffer is freed.
    return Some(path::PathBuf::from(copy_c_string(record.pw_dir)));
  }
}

path::PathBuf temp_dir() {
  Option<OsString> dir = getenv(OsStr("TMPDIR"));
  if (dir.is_some()) return path::PathBuf::from(::std::move(dir).unwrap_unchecked());
  return path::PathBuf::from(path::Path("/tmp"));
}

io::Result<path::PathBuf> current_exe() {
  // The loader need not set `errno` when it fails; a failure with none set
  // is reported as `ENOENT`, never as error 0.
  auto failure = [] {
    int code = os::get_errno();
    return io::Error::from_raw_os_error(code != 0 ? code : ENOENT);
  };
  // Cleared so that `failure` cannot report an error left by an earlier call.
  os::set_errno(0);
  u32 size = 0;
  // With no buffer, this call serves only to store the needed size in `size`; its return value is
  // ignored, and a size still 0 counts as failure.
  darwin::_NSGetExecutablePath(nullptr, &size);
  if (size == 0) return Err(failure());
  Vec<u8> buf = Vec<u8>::with_capacity(size);
  char* at = reinterpret_cast<char*>(buf.as_ptr());
  if (darwin::_NSGetExecutablePath(at, &size) != 0) return Err(failure());
  buf.set_len(::strnlen(at, buf.capacity()));
  return Ok(path::PathBuf::from(OsString::from_vec(::std::move(buf))));
}

}  // namespace quon::std::sys::unix::env
