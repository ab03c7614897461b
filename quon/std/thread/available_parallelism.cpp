/*
 * Forwards the query to the Unix layer and returns its result or error unchanged.
 */
#include "quon/std/thread/available_parallelism.hpp"

#include "quon/std/sys/unix/thread.hpp"

namespace quon::std::thread {

io::Result<core::num::NonZeroUsize> available_parallelism() {
  return sys::unix::thread::available_parallelism();
}

}  // namespace quon::std::thread
