// The primitives under the locks allocate nothing, also when they are
// destroyed while held.
#include "quon/std/sys/unix/locks.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "quon/std/sync/mutex.hpp"
#include "std/sync/panics.hpp"
// Last: the panic runtime's headers do not compile once `quon::std::alloc`
// exists.
#include "quon/std/alloc.hpp"

namespace locks = quon::std::sys::unix::locks;
using namespace sync_test;
using quon::Duration;

namespace {
// What the library asked of the allocator.
std::atomic<usize> allocations{0}, deallocations{0};
void reset() { allocations = deallocations = 0; }
}  // namespace

extern "C" {
void* __quon_alloc(usize size, usize align) {
  allocations.fetch_add(1);
  return __qdl_alloc(size, align);
}
void* __quon_alloc_zeroed(usize size, usize align) {
  allocations.fetch_add(1);
  return __qdl_alloc_zeroed(size, align);
}
void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  return __qdl_realloc(ptr, old_size, align, new_size);
}
void __quon_dealloc(void* ptr, usize size, usize align) {
  deallocations.fetch_add(1);
  __qdl_dealloc(ptr, size, align);
}
}

namespace {

class Locks : public Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    reset();
  }
};

}  // namespace

TEST_F(Locks, NothingIsAllocated) {
  {
    locks::Mutex m;
    m.lock();
    EXPECT_FALSE(m.try_lock());
    m.unlock();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
    locks::Condvar c;
    c.notify_one();
    c.notify_all();
    m.lock();
    EXPECT_FALSE(c.wait_timeout(m, Duration::from_millis(1)));
    m.unlock();
    locks::RwLock l;
    l.read();
    l.read_unlock();
    l.write();
    l.write_unlock();
    quon::std::sync::Mutex<int> user(0);
    *user.lock().unwrap() = 1;
    // Destroyed while held: there is nothing to leak or free.
    locks::RwLock read, write;
    read.read();
    write.write();
  }
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_EQ(deallocations.load(), 0u);
}
