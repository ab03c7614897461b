// test-labels: concurrency
#include "quon/std/rt.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"

using namespace quon::prelude;
namespace stack_overflow = quon::std::sys::unix::stack_overflow;

// Under AddressSanitizer, alternate stacks are left to the library, as they
// are in a program built without it.
extern "C" const char* __asan_default_options() { return "use_sigaltstack=0"; }

namespace {

bool is_mapped(void* p) {
  return !(msync(p, usize(sysconf(_SC_PAGESIZE)), MS_ASYNC) == -1 && errno == ENOMEM);
}

// A live alternate stack, made on a thread of its own and left mapped.
void* new_altstack() {
  void* stack = nullptr;
  std::thread([&] {
    stack = stack_overflow::imp::make_handler().into_raw();
    stack_t disable{nullptr, SS_DISABLE, stack_overflow::SIGNAL_STACK_SIZE};
    sigaltstack(&disable, nullptr);
  }).join();
  return stack;
}

// The cleanup frees the stack in `MAIN_ALTSTACK` once, however many threads
// call it at the same time; later calls leave a new one alone.
TEST(Cleanup, RunsOnceForAllCallers) {
  stack_overflow::NEED_ALTSTACK.store(true);
  void* first = new_altstack();
  ASSERT_NE(first, nullptr);
  stack_overflow::MAIN_ALTSTACK.store(first);

  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back([] { quon::std::rt::cleanup(); });
  for (std::thread& t : callers) t.join();
  EXPECT_FALSE(is_mapped(first));

  void* second = new_altstack();
  stack_overflow::MAIN_ALTSTACK.store(second);
  quon::std::rt::cleanup();
  EXPECT_TRUE(is_mapped(second));
  stack_overflow::Handler owner(second);
}

}  // namespace
