#include "quon/std/sys_common/thread_info.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread_info = quon::std::sys_common::thread_info;
using quon::std::thread::Thread;
using thread_info::StackGuard;

namespace {

TEST(ThreadInfo, SetInstallsTheHandleAndGuard) {
  std::thread([] {
    Thread mine = Thread::make(Some(quon::CString::from(quon::CStr("installed"))));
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
    EXPECT_TRUE(thread_info::current_thread().is_none());
    EXPECT_TRUE(thread_info::stack_guard().is_none());
    (void)quon::std::thread::current();
  }
};
QUON_THREAD_LOCAL(static, AsksForCurrent, ASKS, AsksForCurrent());

struct SetsRecord {
  ~SetsRecord() { thread_info::set(None, Thread::make(None)); }
};
QUON_THREAD_LOCAL(static, SetsRecord, SETS, SetsRecord());

TEST(ThreadInfoDeathTest, TheRecordIsGoneAfterItsDestructorRan) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
