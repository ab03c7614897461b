// A mutex's data is reachable only through a guard.
// error: is private within this context
#include "quon/std/sync/mutex.hpp"
using quon::std::sync::Mutex;
int f(const Mutex<int>& m) { return m.data_; }
