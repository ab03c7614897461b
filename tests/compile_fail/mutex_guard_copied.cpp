// A lock guard is move-only: a copy would unlock twice.
// error: use of deleted function
#include "quon/std/sync/mutex.hpp"
using quon::std::sync::Mutex;
using quon::std::sync::MutexGuard;
void f(const Mutex<int>& m) {
  MutexGuard<int> g = m.lock().unwrap();
  MutexGuard<int> copy = g;
}
