#include "quon/std/thread/local/fast.hpp"

#include "quon/std/panicking.hpp"
#include "quon/std/sys_common/rtabort.hpp"

namespace quon::std::thread::local::fast {

void drop_or_abort(void* value, void (*drop)(void*), Str fatal_message) {
  void* exception = panicking::catch_raw(drop, value);
  if (QUON_LIKELY(exception == nullptr)) return;
  // A foreign exception aborts in `try_cleanup`. The payload is kept, not
  // dropped: its destructor is the program's and could panic again.
  (void)panicking::try_cleanup(exception).into_raw();
  sys_common::rtabort(fatal_message);
}

}  // namespace quon::std::thread::local::fast
