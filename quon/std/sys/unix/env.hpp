// The process environment and the program's view of itself, over the C
// library: variables, arguments, the current, home and temporary
// directories and the executable's path.
//
//     Option<OsString> v = env::getenv(OsStr("HOME"));
//     {
//       env::EnvReadGuard guard = env::env_read_lock();
//       // ... pass `environ` to a child ...
//     }
//
// `ENV_LOCK` keeps the library's own readers from seeing a half-made
// change by its own writers; code that changes the environment through the
// C library directly is not synchronised.
#pragma once

#include <utility>

#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/path/path.hpp"
#include "quon/std/sys/unix/locks/futex_rwlock.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::env {

using ffi::OsStr;
using ffi::OsString;

// Readers: `getenv`, listing the environment, spawning processes. Writers:
// `setenv`, `unsetenv`. There is nothing to poison.
extern QUON_EXPORT constinit const locks::RwLock ENV_LOCK;

// The read side of `ENV_LOCK`, released when destroyed.
class EnvReadGuard {
 public:
  EnvReadGuard() { ENV_LOCK.read(); }
  EnvReadGuard(const EnvReadGuard&) = delete;
  EnvReadGuard& operator=(const EnvReadGuard&) = delete;
  ~EnvReadGuard() { ENV_LOCK.read_unlock(); }
};
inline EnvReadGuard env_read_lock() { return EnvReadGuard(); }

// A copy of the value of `key`; absent when unset, or when `key` cannot
// name a variable (empty, or holding NUL, or `=` after its first byte).
QUON_EXPORT Option<OsString> getenv(OsStr key);
// `InvalidInput` for a NUL in either; the C library's error for a key it
// rejects (empty, or holding `=`).
QUON_EXPORT io::Result<void> setenv(OsStr key, OsStr value);
QUON_EXPORT io::Result<void> unsetenv(OsStr key);
// Copies of every `key=value` entry; a leading `=` belongs to the key and
// entries without `=` are skipped.
QUON_EXPORT Vec<::std::pair<OsString, OsString>> env();
// Copies of the C runtime's arguments as they are now.
QUON_EXPORT Vec<OsString> args();

// The current directory, however deep.
QUON_EXPORT io::Result<path::PathBuf> getcwd();
QUON_EXPORT io::Result<void> chdir(path::Path path);
QUON_EXPORT Option<path::PathBuf> home_dir();
QUON_EXPORT path::PathBuf temp_dir();
QUON_EXPORT io::Result<path::PathBuf> current_exe();

}  // namespace quon::std::sys::unix::env

#pragma pop_macro("unix")
