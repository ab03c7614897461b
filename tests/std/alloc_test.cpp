// The default allocator's alignment paths and the allocation-error hook.
#include "quon/std/alloc.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::alloc::Layout;
namespace alloc = quon::std::alloc;

// The library's calls to posix_memalign land here while `armed`.
namespace memalign {
// Set only while a DefaultAllocator test runs; otherwise calls pass straight through uncounted.
bool armed = false;
bool fail = false;
usize calls = 0;
// Arguments of the latest counted call. SetUp does not clear them, so they mean something only
// after `calls` has gone up.
usize last_align = 0, last_size = 0;
}  // namespace memalign

// Defined in the test program, this takes the place of the C library's function. An armed call is
// recorded before `fail` is looked at, so a refused request counts too. Failure is the returned
// ENOMEM, as POSIX has it, and `out` is left alone.
extern "C" int posix_memalign(void** out, size_t align, size_t size) {
  using Fn = int (*)(void**, size_t, size_t);
  // RTLD_NEXT skips this definition and finds the next one in load order; without it the wrapper
  // would call itself. The static keeps the lookup to one per process.
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "posix_memalign"));
  if (memalign::armed) {
    ++memalign::calls;
    memalign::last_align = align;
    memalign::last_size = size;
    if (memalign::fail) return ENOMEM;
  }
  return real(out, align, size);
}

namespace {
// Counts the allocator's posix_memalign calls for one test. The state is global, so SetUp clears
// the count and the failure switch, and TearDown disarms the wrapper before other tests run.
class DefaultAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    memalign::armed = true;
    memalign::fail = false;
    memalign::calls = 0;
  }
  void TearDown() override { memalign::armed = false; }
};

bool aligned(const void* p, usize align) { return reinterpret_cast<usize>(p) % align == 0; }
}  // namespace

// The last column is the alignment posix_memalign should be given. For {8, 16} the alignment
// exceeds the size, so malloc is not used even though 16 is a small alignment. For {2, 4} the
// request is raised to 8, since posix_memalign takes no alignment below the size of a pointer.
TEST_F(DefaultAllocator, SmallAlignmentsUseMallocUnlessTheSizeIsSmaller) {
  struct Case {
    usize size, align;
    usize memalign_align;  // 0: plain malloc
  } cases[] = {
      {16, 16, 0}, {100, 8, 0}, {1, 1, 0},    {8, 16, 16},
      {2, 4, 8},   {1, 2, 8},   {64, 32, 32}, {5000, 4096, 4096},
  };
  for (const Case& c : cases) {
    memalign::calls = 0;
    void* p = __qdl_alloc(c.size, c.align);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p, c.align));
    if (c.memalign_align == 0) {
      EXPECT_EQ(memalign::calls, 0u) << c.size << " " << c.align;
    } else {
      EXPECT_EQ(memalign::calls, 1u) << c.size << " " << c.align;
      EXPECT_EQ(memalign::last_align, c.memalign_align);
      EXPECT_EQ(memalign::last_size, c.size);
    }
    // Writes to the whole requested size, so a block that is too short can show up as heap damage.
    memset(p, 0xAB, c.size);
    __qdl_dealloc(p, c.size, c.align);
  }
}

// An alignment of 1 << 32 gives null from all three entry points with the call count still 0. The
// failed realloc leaves `p` allocated, which is why it is freed afterwards with its old size and
// alignment.
TEST_F(DefaultAllocator, HugeAlignmentsFailWithoutCallingTheCLibrary) {
  EXPECT_EQ(__qdl_alloc(8, usize{1} << 32), nullptr);
  EXPECT_EQ(__qdl_alloc_zeroed(8, usize{1} << 32), nullptr);
  void* p = __qdl_alloc(8, 8);
  EXPECT_EQ(__qdl_realloc(p, 8, usize{1} << 32, 16), nullptr);
  EXPECT_EQ(memalign::calls, 0u);
  __qdl_dealloc(p, 8, 8);
  void* big = __qdl_alloc(8, usize{1} << 31);  // the largest supported
  EXPECT_EQ(memalign::calls, 1u);
  // An alignment of 2 GiB may fail for want of address space, so null is accepted; the call count
  // shows that the request did reach the C library.
  EXPECT_TRUE(big == nullptr || aligned(big, usize{1} << 31));
  if (big != nullptr) __qdl_dealloc(big, 8, usize{1} << 31);
}

TEST_F(DefaultAllocator, ZeroedBlocksAreClearOnBothPaths) {
  for (usize align : {usize{8}, usize{64}}) {
    u8* p = static_cast<u8*>(__qdl_alloc_zeroed(300, align));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p, align));
    for (usize i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    __qdl_dealloc(p, 300, align);
  }
  // Only the pass with alignment 64 goes through posix_memalign; the one with 8 takes the plain
  // path.
  EXPECT_EQ(memalign::calls, 1u);
}

// Follows one block through growing, shrinking, a refused growth and a plain realloc, checking the
// bytes each step must keep.
TEST_F(DefaultAllocator, OverAlignedReallocCopiesTheCommonPrefix) {
  u8* p = static_cast<u8*>(__qdl_alloc(64, 32));
  for (int i = 0; i < 64; ++i) p[i] = static_cast<u8>(i);
  u8* grown = static_cast<u8*>(__qdl_realloc(p, 64, 32, 200));
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(aligned(grown, 32));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(grown[i], i);
  u8* shrunk = static_cast<u8*>(__qdl_realloc(grown, 200, 32, 40));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(shrunk[i], i);
  // One call each for the first block, the grown one and the shrunk one: an over-aligned realloc
  // takes a new block even to shrink.
  EXPECT_EQ(memalign::calls, 3u);

  memalign::fail = true;
  EXPECT_EQ(__qdl_realloc(shrunk, 40, 32, 4000), nullptr);
  memalign::fail = false;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(shrunk[i], i);               // still ours
  u8* plain = static_cast<u8*>(__qdl_realloc(shrunk, 40, 16, 4000));  // align 16: plain realloc
  // The fourth call is the refused one; the plain realloc added none.
  EXPECT_EQ(memalign::calls, 4u);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(plain[i], i);
  __qdl_dealloc(plain, 4000, 16);
}

namespace {
void hook_a(Layout) {}
void hook_b(Layout) {}
}  // namespace

// Setting replaces the earlier hook rather than stacking on it, so hook_a never comes back. Taking
// puts the default in place again, which also leaves the global hook clean for later tests.
TEST(AllocErrorHook, TakeReturnsTheInstalledHookThenTheDefault) {
  alloc::set_alloc_error_hook(&hook_a);
  alloc::set_alloc_error_hook(&hook_b);
  EXPECT_EQ(alloc::take_alloc_error_hook(), &hook_b);
  EXPECT_EQ(alloc::take_alloc_error_hook(), &alloc::default_alloc_error_hook);
  EXPECT_EQ(alloc::take_alloc_error_hook(), &alloc::default_alloc_error_hook);
}

namespace {
// Leaves with a status of its own, so the test can tell this exit from the abort that follows a
// hook that returns.
void exiting_hook(Layout l) {
  fprintf(stderr, "hook saw %zu bytes, align %zu\n", l.size(), l.align());
  _exit(3);
}
}  // namespace

// Each EXPECT_EXIT statement runs in a child process, so the hooks and the panic flag set inside
// do not carry over to the next case. The cases are the default hook, a hook that exits, a silent
// hook that returns, and a panic in place of the hook's message.
TEST(AllocErrorHookDeathTest, TheHookRunsThenTheProcessAborts) {
  const Layout layout = Layout::from_size_align(1024, 1).unwrap();
  EXPECT_EXIT(alloc::quon_oom(layout), ::testing::KilledBySignal(SIGABRT),
              "^memory allocation of 1024 bytes failed\n$");
  EXPECT_EXIT(
      {
        alloc::set_alloc_error_hook(&exiting_hook);
        quon::alloc::alloc::handle_alloc_error(Layout::from_size_align(48, 16).unwrap());
      },
      ::testing::ExitedWithCode(3), "^hook saw 48 bytes, align 16\n$");
  EXPECT_EXIT(
      {
        alloc::set_alloc_error_hook(&hook_a);  // returns: abort follows
        alloc::quon_oom(layout);
      },
      ::testing::KilledBySignal(SIGABRT), "^$");
  EXPECT_EXIT(
      {
        __quon_alloc_error_handler_should_panic = 1;
        alloc::quon_oom(layout);
      },
      ::testing::KilledBySignal(SIGABRT),
      "^thread '<unnamed>' panicked at 'memory allocation of 1024 bytes failed', "
      "quon/std/alloc\\.cpp:[0-9]+:[0-9]+\n");
}

// The message is the same as in the panicking case above; the source path, quon/alloc instead of
// quon/std, tells which handler ran.
TEST(AllocErrorHookDeathTest, TheAllocationLayersOwnHandlerPanics) {
  EXPECT_EXIT(__qdl_oom(1024, 1), ::testing::KilledBySignal(SIGABRT),
              "^thread '<unnamed>' panicked at 'memory allocation of 1024 bytes failed', "
              "quon/alloc/alloc\\.cpp:[0-9]+:[0-9]+\n");
}
