/*
 * Follows the per-thread record of a thread's handle and stack guard through its life: installed
 * by `set`, created on demand by `current_thread`, and gone once thread-local destructors have
 * run. Most cases run on a fresh thread, because a record can be set only once per thread and the
 * test runner's thread may already have one. An allocator hook makes a semaphore allocation fail
 * on request, which drives the paths where creating a handle panics. Cases that end the process
 * run as death tests.
 */
#include "quon/std/sys_common/thread_info.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/sys/unix/darwin/dispatch.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread_info = quon::std::sys_common::thread_info;
using quon::std::thread::Thread;
using thread_info::StackGuard;

// While set on a thread, that thread's next allocation of a semaphore fails.
thread_local bool fail_next_semaphore = false;

extern "C" void* __qdl_alloc(usize size, usize align);  // the default allocator
extern "C" void* __quon_alloc(usize size, usize align) {
  using quon::std::sys::unix::darwin::dispatch_semaphore_s;
  // The hook sees only size and alignment, so these identify the semaphore. Other allocations pass
  // through and leave the flag set.
  if (fail_next_semaphore && size == sizeof(dispatch_semaphore_s) &&
      align == alignof(dispatch_semaphore_s)) {
    // Cleared before failing, so that the panic hook, running on the same thread, can create its
    // own semaphore.
    fail_next_semaphore = false;
    return nullptr;
  }
  return __qdl_alloc(size, align);
}

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

TEST(ThreadInfo, SetInstallsTheHandleAndGuard) {
  std::thread([] {
    Thread mine = Thread::make(Some(quon::CString::from(quon::CStr("installed"))));
    // Read now, because `mine` is moved into the record on the next line.
    auto id = mine.id();
    thread_info::set(Some(StackGuard{0x1000, 0x2000}), std::move(mine));
    EXPECT_EQ(quon::std::thread::current().id(), id);
    EXPECT_EQ(quon::std::thread::current().name().unwrap(), Str("installed"));
    EXPECT_EQ(thread_info::stack_guard(), Option<StackGuard>(Some(StackGuard{0x1000, 0x2000})));
  }).join();
}

TEST(ThreadInfo, ThreadsWithoutARecordGetAnUnnamedOneWithNoGuard) {
  std::thread([] {
    EXPECT_TRUE(thread_info::stack_guard().is_none());
    Option<Thread> me = thread_info::current_thread();
    ASSERT_TRUE(me.is_some());
    EXPECT_TRUE(me.unwrap().name().is_none());
  }).join();
}

// The panic hook asks for the record too, so a failure while making it
// must leave the record usable.
TEST(ThreadInfo, AFailureToMakeTheRecordLeavesItUsable) {
  std::thread([] {
    std::string report;
    Option<u64> id_in_hook = None;
    // The hook is global and captures locals of this thread by reference, so it has to be taken
    // back before they go out of scope.
    quon::std::panic::set_hook([&](const quon::core::panic::PanicInfo& info) {
      report = text(format("{}"_f, info));
      // The first attempt has failed by now, so this call makes the record anew, and with the flag
      // cleared it succeeds.
      id_in_hook = thread_info::current_thread().map([](Thread t) { return t.id().as_u64(); });
    });
    fail_next_semaphore = true;
    bool panicked =
        quon::std::panic::catch_unwind([] { (void)thread_info::current_thread(); }).is_err();
    (void)quon::std::panic::take_hook();
    ASSERT_TRUE(panicked);
    const std::string prefix =
        "panicked at 'failed to create dispatch semaphore for thread synchronization', "
        "quon/std/sys/unix/thread_parking/darwin.cpp:";
    // The prefix stops before the line number, so edits to that source file do not break the
    // comparison.
    EXPECT_EQ(report.substr(0, prefix.size()), prefix);
    ASSERT_TRUE(id_in_hook.is_some());
    // The same id shows that the record made inside the hook is the one the thread keeps; a second
    // record would have a new id.
    EXPECT_EQ(quon::std::thread::current().id().as_u64(), id_in_hook.unwrap());
  }).join();
}

// What a failed `Thread::make` took is given back (the leak checker of the
// sanitized build sees it).
TEST(ThreadInfo, AFailedHandleReleasesItsRecordAndName) {
  // An empty hook keeps the expected panic out of the test output.
  quon::std::panic::set_hook([](const quon::core::panic::PanicInfo&) {});
  fail_next_semaphore = true;
  auto made = quon::std::panic::catch_unwind(
      [] { return Thread::make(Some(quon::CString::from(quon::CStr("doomed")))); });
  (void)quon::std::panic::take_hook();
  ASSERT_TRUE(made.is_err());
  EXPECT_EQ(std::move(made).unwrap_err().downcast_ref<Str>().unwrap(),
            Str("failed to create dispatch semaphore for thread synchronization"));
}

// A second record ends in an abort rather than a panic, so `catch_unwind` could not observe it and
// a death test is needed.
TEST(ThreadInfoDeathTest, ASecondRecordAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        (void)thread_info::current_thread();  // creates the record
        thread_info::set(None, Thread::make(None));
      },
      "^fatal runtime error: assertion failed: thread_info\\.is_none\\(\\)\n$");
}

// Registered after the record (which the first `current` creates), so it is
// destroyed after it.
struct AsksForCurrent {
  ~AsksForCurrent() {
    // Both lookups answer none after destruction instead of panicking; only `thread::current`
    // below, which has no way to report absence, panics.
    EXPECT_TRUE(thread_info::current_thread().is_none());
    EXPECT_TRUE(thread_info::stack_guard().is_none());
    (void)quon::std::thread::current();
  }
};
QUON_THREAD_LOCAL(static, AsksForCurrent, ASKS, AsksForCurrent());

struct SetsRecord {
  // Unlike the lookups, `set` cannot report that the storage is gone, so it panics with the access
  // error.
  ~SetsRecord() { thread_info::set(None, Thread::make(None)); }
};
QUON_THREAD_LOCAL(static, SetsRecord, SETS, SetsRecord());

TEST(ThreadInfoDeathTest, TheRecordIsGoneAfterItsDestructorRan) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The order inside the thread matters: `current` creates the record first and `ASKS` is touched
  // second. The other way round, the record would still be alive when `~AsksForCurrent` runs. The
  // panic comes while the thread exits, before `join` returns.
  EXPECT_DEATH(std::thread([] {
                 (void)quon::std::thread::current();
                 ASKS.with([](AsksForCurrent&) {});
               }).join(),
               "'use of std::thread::current\\(\\) is not possible after the thread's local data "
               "has been destroyed'");
  EXPECT_DEATH(std::thread([] {
                 (void)quon::std::thread::current();
                 SETS.with([](SetsRecord&) {});
               }).join(),
               "'cannot access a Thread Local Storage value during or after destruction: "
               "AccessError'");
}

}  // namespace
