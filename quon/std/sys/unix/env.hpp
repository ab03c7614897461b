// The process environment and the program's view of itself, over the C
// library: the lock every environment access takes, the current directory.
//
//     {
//       env::EnvReadGuard guard = env::env_read_lock();
//       ... pass `environ` to a child ...
//     }
//     io::Result<PathBuf> here = env::getcwd();
//
// `ENV_LOCK` keeps the library's own readers from seeing a half-made
// change by its own writers; code that changes the environment through the
// C library directly is not synchronised.
#pragma once

#include "quon/config.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/path/path.hpp"
#include "quon/std/sys/unix/locks/pthread_rwlock.hpp"

namespace quon::std::sys::unix::env {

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

// The current directory, however deep.
QUON_EXPORT io::Result<path::PathBuf> getcwd();

}  // namespace quon::std::sys::unix::env
