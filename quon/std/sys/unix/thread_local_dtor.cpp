#include "quon/std/sys/unix/thread_local_dtor.hpp"

#include <utility>

#include "quon/alloc/boxed.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/std/sys/unix/darwin/tlv.hpp"

namespace quon::std::sys::unix::thread_local_dtor {

namespace {

struct Entry {
  void* object;
  Dtor dtor;
};
using List = Vec<Entry>;

// Whether `run_dtors` is armed for this thread's exit.
thread_local constinit bool REGISTERED = false;
// Null, or the destructors registered since the last round began.
thread_local constinit List* DTORS = nullptr;

void run_dtors(void*) {
  List* list = ::std::exchange(DTORS, nullptr);
  while (list != nullptr) {
    Box<List> round = Box<List>::from_raw(list);
    // Destructors that register more put them into a fresh list.
    for (const Entry& e : *round) e.dtor(e.object);
    list = ::std::exchange(DTORS, nullptr);
  }
  // Whatever registers after this (a later exit function touching a
  // thread-local) arms a new round instead of being dropped unrun.
  REGISTERED = false;
}

}  // namespace

void register_dtor(void* object, Dtor dtor) {
  if (!REGISTERED) {
    darwin::_tlv_atexit(&run_dtors, nullptr);
    REGISTERED = true;
  }
  if (DTORS == nullptr) DTORS = Box<List>::make().into_raw();
  DTORS->push(Entry{object, dtor});
}

}  // namespace quon::std::sys::unix::thread_local_dtor
