#include "quon/std/thread/park.hpp"

#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::thread {

namespace {
// Held around the parker call: a panic escaping it would leave the parker's
// state and semaphore out of step, which nothing can repair.
class PanicGuard {
 public:
  PanicGuard() = default;
  PanicGuard(const PanicGuard&) = delete;
  ~PanicGuard() {
    if (armed_) sys_common::rtabort("an irrecoverable error occurred while synchronizing threads");
  }
  void forget() { armed_ = false; }

 private:
  bool armed_ = true;
};
}  // namespace

void park() {
  Thread me = current();
  PanicGuard guard;
  me.inner().parker().park();
  guard.forget();
}

void park_timeout(Duration timeout) {
  Thread me = current();
  PanicGuard guard;
  me.inner().parker().park_timeout(timeout);
  guard.forget();
}

void park_timeout_ms(u32 ms) { park_timeout(Duration::from_millis(ms)); }

}  // namespace quon::std::thread
