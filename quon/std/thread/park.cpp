#include "quon/std/thread/park.hpp"

#include "quon/std/panicking.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::thread {

namespace {
// A panic out of the parker call (raised by a signal handler, say) would
// leave the parker's state and semaphore out of step, which nothing can
// repair: the process ends instead.
template <class F>
void with_panic_guard(F&& park) {
  panicking::on_unwind(park, [] {
    sys_common::rtabort("an irrecoverable error occurred while synchronizing threads");
  });
}
}  // namespace

void park() {
  with_current([](const Thread& me) { with_panic_guard([&] { me.inner().parker().park(); }); });
}

void park_timeout(Duration timeout) {
  with_current([&](const Thread& me) {
    with_panic_guard([&] { me.inner().parker().park_timeout(timeout); });
  });
}

void park_timeout_ms(u32 ms) { park_timeout(Duration::from_millis(ms)); }

}  // namespace quon::std::thread
