// The stack of threads spawned without a size, from `QUON_MIN_STACK`. Each
// case runs in a fresh process (the answer is cached once per process).
#include "quon/std/sys_common/min_stack.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {

// Asks pthreads for the size the thread really has, not the size that was requested. A failed
// query gives 0, which matches none of the expected reports.
usize spawned_stack_size() {
  return thread::spawn([] {
           pthread_attr_t attr;
           usize size = 0;
           if (pthread_getattr_np(pthread_self(), &attr) == 0) {
             (void)pthread_attr_getstacksize(&attr, &size);
             pthread_attr_destroy(&attr);
           }
           return size;
         })
      .join()
      .unwrap();
}

// Reports the stack a thread got with `value` in the environment (unset for null).
[[noreturn]] void report(const char* value) {
  // The environment must be settled before the first spawn, because the answer is cached from then
  // on.
  if (value == nullptr)
    unsetenv("QUON_MIN_STACK");
  else
    setenv("QUON_MIN_STACK", value, 1);
  fprintf(stderr, "stack %zu min %zu\n", spawned_stack_size(), quon::std::sys_common::min_stack());
  exit(0);
}

class MinStackDeathTest : public testing::Test {
 protected:
  // The threadsafe style runs the test binary again for each death statement, so no cached answer
  // carries over from one case to the next.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The fallback is 2 * 1024 * 1024 = 2097152 bytes. A negative number is not a valid size and falls
// back too.
TEST_F(MinStackDeathTest, ANumberIsTheStackAnythingElseTwoMebibytes) {
  struct Case {
    const char* value;
    const char* reported;
  } cases[] = {
      {nullptr, "stack 2097152 min 2097152\n"},    {"", "stack 2097152 min 2097152\n"},
      {"abc", "stack 2097152 min 2097152\n"},      {"-5", "stack 2097152 min 2097152\n"},
      {"\xff\x31", "stack 2097152 min 2097152\n"}, {"1048576", "stack 1048576 min 1048576\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // The anchors make the report the whole of the child's stderr, so a stray warning fails the
    // case.
    EXPECT_EXIT(report(c.value), testing::ExitedWithCode(0), std::string("^") + c.reported + "$");
  }
}

TEST_F(MinStackDeathTest, ZeroGivesThePlatformMinimum) {
  // `min_stack` passes the 0 on unchanged; the raise to the platform's minimum shows only in the
  // stack the thread gets.
  std::string expected = "^stack " + std::to_string(sysconf(_SC_THREAD_STACK_MIN)) + " min 0\n$";
  EXPECT_EXIT(report("0"), testing::ExitedWithCode(0), expected);
}

TEST_F(MinStackDeathTest, TheFirstAnswerIsKept) {
  // Reading the variable again would make the second thread's stack 2097152 bytes, since `abc` is
  // not a number.
  EXPECT_EXIT(
      {
        setenv("QUON_MIN_STACK", "65536", 1);
        usize first = spawned_stack_size();
        setenv("QUON_MIN_STACK", "abc", 1);
        fprintf(stderr, "first %zu then %zu\n", first, spawned_stack_size());
        exit(0);
      },
      testing::ExitedWithCode(0), "^first 65536 then 65536\n$");
}

}  // namespace
