/*
 * Ends the process or reads its ids; only `exit` goes through `rt::cleanup`, so output still
 * buffered at `abort` is lost.
 */
#include "quon/std/process/exit.hpp"

#include <stdlib.h>
#include <unistd.h>

#include "quon/std/rt.hpp"
#include "quon/std/sys/unix/abort.hpp"

namespace quon::std::process {

void exit(i32 code) {
  rt::cleanup();
  ::exit(code);
}

void abort() { sys::unix::abort_internal(); }

u32 id() { return static_cast<u32>(::getpid()); }

u32 parent_id() { return static_cast<u32>(::getppid()); }

}  // namespace quon::std::process
