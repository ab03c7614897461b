/*
 * Checks the alternate signal stack and the guard range of threads against what the kernel
 * reports: `sigaltstack` for the installed stack, `/proc/self/maps` for page permissions and
 * `msync` for whether a page is mapped at all. Alternate stacks and guards belong to a thread, so
 * each check runs on a fresh one. `NEED_ALTSTACK` is shared by the whole process and decides
 * whether `make_handler` installs anything, so it is raised only around the test that needs it and
 * then put back.
 */
#include "quon/std/sys/unix/stack_overflow.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/sys/unix/thread.hpp"
#include "quon/std/sys/unix/thread/guard.hpp"

using namespace quon::prelude;
namespace stack_overflow = quon::std::sys::unix::stack_overflow;
namespace guard = quon::std::sys::unix::thread::guard;

// Under AddressSanitizer, alternate stacks are left to the library, as they
// are in a program built without it.
extern "C" const char* __asan_default_options() { return "use_sigaltstack=0"; }

namespace {

const usize PAGE = usize(sysconf(_SC_PAGESIZE));

// The permissions of the mapping holding `address` ("rw-p"), or "" if none does.
std::string permissions_at(usize address) {
  // The end address of a mapping is exclusive, so an address on a boundary belongs to the upper
  // mapping. That is why `base - 1` and `base` can report different permissions.
  FILE* maps = fopen("/proc/self/maps", "r");
  char line[512];
  std::string found;
  while (found.empty() && fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start, end;
    char perms[5];
    if (sscanf(line, "%lx-%lx %4s", &start, &end, perms) == 3 && start <= address && address < end)
      found = perms;
  }
  fclose(maps);
  return found;
}

// `msync` fails with `ENOMEM` for an unmapped page. Any other outcome counts as mapped, including
// the `EINVAL` for an address that is not page-aligned, so callers must pass the start of a page.
bool is_mapped(void* page) { return !(msync(page, PAGE, MS_ASYNC) == -1 && errno == ENOMEM); }

stack_t current_altstack() {
  stack_t s;
  // A null new stack makes this a pure query that changes nothing.
  sigaltstack(nullptr, &s);
  return s;
}

// Runs `f` on a new thread with `NEED_ALTSTACK` set as start-up sets it.
template <class F>
void on_thread_needing_altstack(F f) {
  // The old value is restored only after the join, so the thread sees true for its whole run and
  // later tests find the flag as it was.
  bool before = stack_overflow::NEED_ALTSTACK.exchange(true);
  std::thread(f).join();
  stack_overflow::NEED_ALTSTACK.store(before);
}

TEST(StackOverflowHandler, IsAGuardPageThenTheStackInstalledForTheThread) {
  on_thread_needing_altstack([] {
    stack_overflow::Handler handler = stack_overflow::imp::make_handler();
    auto base = reinterpret_cast<usize>(handler.data());
    ASSERT_NE(base, 0u);
    EXPECT_EQ(base % PAGE, 0u);
    stack_t installed = current_altstack();
    EXPECT_EQ(installed.ss_sp, handler.data());
    EXPECT_EQ(installed.ss_size, stack_overflow::SIGNAL_STACK_SIZE);
    EXPECT_EQ(installed.ss_flags, 0);
    // `base - 1` is the last byte of the guard page. Stacks grow downwards, so a signal handler
    // that uses up its stack faults here instead of writing over other memory.
    EXPECT_EQ(permissions_at(base - 1), "---p");
    EXPECT_EQ(permissions_at(base), "rw-p");
    EXPECT_EQ(permissions_at(base + stack_overflow::SIGNAL_STACK_SIZE - 1), "rw-p");

    // A thread that has an alternate stack gets no second one.
    EXPECT_EQ(stack_overflow::imp::make_handler().data(), nullptr);

    // The mapping starts one page below `data()`, at the guard. The address is worked out from
    // `base`, since the handler is about to be emptied.
    void* region = reinterpret_cast<void*>(base - PAGE);
    { stack_overflow::Handler dropped = std::move(handler); }
    // The move leaves the source with a null stack, so only `dropped` had one to release.
    EXPECT_EQ(handler.data(), nullptr);
    EXPECT_TRUE(current_altstack().ss_flags & SS_DISABLE);
    // The first and the last page are both checked, so releasing the guard alone, or the stack
    // alone, would not pass.
    EXPECT_FALSE(is_mapped(region));
    EXPECT_FALSE(
        is_mapped(reinterpret_cast<void*>(base + stack_overflow::SIGNAL_STACK_SIZE - PAGE)));
  });
}

TEST(StackOverflowHandler, NoneWhenTheLibraryHandlesNoFaults) {
  ASSERT_FALSE(stack_overflow::NEED_ALTSTACK.load());
  std::thread([] {
    // A new thread starts without an alternate stack, so `SS_DISABLE` below shows that none was
    // installed.
    EXPECT_EQ(stack_overflow::imp::make_handler().data(), nullptr);
    EXPECT_TRUE(current_altstack().ss_flags & SS_DISABLE);
  }).join();
}

TEST(StackGuard, OfASpawnedThreadIsTheProtectedGapBelowItsStack) {
  usize size = guard::guard_size();
  // With 4096-byte pages this is 1 MiB.
  EXPECT_EQ(size, 256 * PAGE);
  namespace native = quon::std::sys::unix::thread;
  auto thread = native::Thread::make(0, native::BoxedMain::make([size] {
                                       auto range = guard::current().unwrap();
                                       EXPECT_EQ(range.end - range.start, size);
                                       auto here = reinterpret_cast<usize>(&range);
                                       // `range` is a local and so lies in the thread's stack,
                                       // which must be wholly above the guard.
                                       EXPECT_LT(range.end, here);
                                       EXPECT_EQ(permissions_at(range.start), "---p");
                                       EXPECT_EQ(permissions_at(range.end - 1), "---p");
                                       // `range.end` is exclusive: its byte is the first one of
                                       // usable stack, while the byte before it is still
                                       // protected.
                                       EXPECT_EQ(permissions_at(range.end), "rw-p");
                                     }));
  std::move(thread).unwrap().join();
}

}  // namespace
