// test-labels: concurrency
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/thread.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;
namespace io = quon::std::io;
using panics_caught::panic_message;
using panics_caught::Quiet;
using thread::Builder;
using thread::JoinHandle;

namespace {

// Copies by length, so a view that has no terminating NUL still comes over whole.
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
// The result borrows the bytes of `s`, so `s` has to outlive each use of the view. The unwrap
// makes text that is not UTF-8 fail on the spot.
Str str(const std::string& s) {
  return quon::core::str::from_utf8(
             Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()))
      .unwrap();
}

// The stack the calling thread really has, as the thread library reports it.
usize own_stack_size() {
  pthread_attr_t attr;
  // This call fills `attr` with the attributes of the running thread, so the size read below is
  // the real one and not the one requested. The filled object needs the matching destroy call.
  EXPECT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  usize size = 0;
  EXPECT_EQ(pthread_attr_getstacksize(&attr, &size), 0);
  pthread_attr_destroy(&attr);
  return size;
}

std::string system_name() {
  char name[64] = {};
  EXPECT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
  return name;
}

// Counts destructions of the one armed copy, however often it moves.
struct Tracked {
  explicit Tracked(std::atomic<int>* drops) : drops(drops) {}
  // Taking the pointer and leaving null behind disarms the source. A closure that carries a
  // Tracked through several moves therefore still adds exactly 1 when the last copy dies.
  Tracked(Tracked&& other) : drops(std::exchange(other.drops, nullptr)) {}
  ~Tracked() {
    if (drops != nullptr) ++*drops;
  }
  std::atomic<int>* drops;
};

using SpawnTest = Quiet;

TEST_F(SpawnTest, JoinReturnsTheValueOrThePanicsPayload) {
  JoinHandle<u64> adds = thread::spawn([] { return u64(40) + 2; });
  EXPECT_EQ(std::move(adds).join().unwrap(), 42u);
  adds = thread::spawn([] { return u64(7); });  // a joined handle takes a new thread
  EXPECT_EQ(std::move(adds).join().unwrap(), 7u);

  JoinHandle<void> fails =
      thread::spawn([] { quon::core::panicking::panic("worker gave up", {}); });
  auto outcome = std::move(fails).join();
  ASSERT_TRUE(outcome.is_err());
  // A panic with a plain message carries a Str payload, so the downcast has to name Str and not
  // String.
  EXPECT_EQ(std::move(outcome).unwrap_err().downcast_ref<Str>().unwrap(), Str("worker gave up"));

  JoinHandle<String> formats = thread::spawn([] { return format("{}-{}"_f, 1, 2); });
  EXPECT_EQ(text(std::move(formats).join().unwrap().as_str()), "1-2");
}

TEST(Spawn, TheNewThreadKnowsItsHandleAndFinishes) {
  // Holds the worker in its loop until the checks on a running thread are done. Without it the
  // worker could end first and the is_finished() check below would depend on timing.
  std::atomic<bool> go{false};
  JoinHandle<u64> h = thread::spawn([&] {
    while (!go.load()) thread::yield_now();
    return thread::current().id().as_u64();
  });
  u64 id = h.thread().id().as_u64();
  EXPECT_NE(id, thread::current().id().as_u64());
  EXPECT_FALSE(h.is_finished());
  EXPECT_TRUE(h.thread().name().is_none());
  go = true;
  // join() consumes the handle, so the end is awaited by polling. The bound makes a flag that
  // never turns true fail the test instead of hanging it.
  for (int i = 0; i < 100000 && !h.is_finished(); ++i) thread::yield_now();
  EXPECT_TRUE(h.is_finished());
  EXPECT_EQ(std::move(h).join().unwrap(), id);
}

TEST(Spawn, ALongNameIsKeptWholeAndCutForTheSystem) {
  std::string long_name(100, 'x');
  // Cycling letters make each position in the first 26 distinct, so a cut at the wrong end or
  // length shows up in the comparison.
  for (usize i = 0; i < long_name.size(); ++i) long_name[i] = char('a' + i % 26);
  auto h = Builder::make()
               .name(String::from(str(long_name)))
               .spawn([] {
                 // Both names are copied into std::string on the worker, so the joined result
                 // borrows nothing from the thread.
                 return std::make_pair(text(thread::current().name().unwrap()), system_name());
               })
               .unwrap();
  EXPECT_EQ(text(h.thread().name().unwrap()), long_name);
  auto [seen, system] = std::move(h).join().unwrap();
  EXPECT_EQ(seen, long_name);
  // Linux keeps 15 bytes of a thread name plus the NUL, so the system sees "abcdefghijklmno" while
  // the handle keeps all 100 letters.
  EXPECT_EQ(system, long_name.substr(0, 15));

  auto short_name = Builder::make().name(String::from("io")).spawn([] { return system_name(); });
  EXPECT_EQ(std::move(short_name).unwrap().join().unwrap(), "io");
}

TEST_F(SpawnTest, ANameWithNulPanics) {
  std::atomic<int> drops{0};
  // The explicit length 4 keeps the NUL inside the string. The message then gives its position, 2,
  // and the four bytes 97, 98, 0, 99.
  EXPECT_EQ(panic_message([&] {
              (void)Builder::make()
                  .name(String::from(str(std::string("ab\0c", 4))))
                  .spawn([t = Tracked(&drops)] {});
            }),
            "thread name may not contain interior null bytes: NulError(2, [97, 98, 0, 99])");
  // The closure was already built when the panic began, so unwinding has to destroy it, and only
  // once.
  EXPECT_EQ(drops.load(), 1);
}

TEST(Spawn, BuildersShowTheirSettings) {
  EXPECT_EQ(text(format("{:?}"_f, Builder::make()).as_str()),
            "Builder { name: None, stack_size: None }");
  EXPECT_EQ(
      text(format("{:?}"_f, Builder::make().name(String::from("w")).stack_size(65536)).as_str()),
      "Builder { name: Some(\"w\"), stack_size: Some(65536) }");
}

TEST(Spawn, TheStackIsAtLeastWhatWasAskedFor) {
  // Not a page multiple: this thread library takes it as it is, cut to its
  // own alignment.
  const usize odd = (1u << 20) + 100;
  auto odd_stack = Builder::make().stack_size(odd).spawn([] { return own_stack_size(); });
  // The request is 1048576 + 100 = 1048676 bytes. Allowing 64 bytes for alignment, at least
  // 1048612 must remain.
  EXPECT_GE(std::move(odd_stack).unwrap().join().unwrap(), odd - 64);
  // Below the platform minimum: the minimum.
  auto tiny = Builder::make().stack_size(1).spawn([] { return own_stack_size(); });
  EXPECT_GE(std::move(tiny).unwrap().join().unwrap(), usize(sysconf(_SC_THREAD_STACK_MIN)));
}

// The first size is rejected as invalid. The second, 2^46 bytes or 64 TiB, is well formed but more
// than the system will provide, so it comes back as EAGAIN.
TEST(Spawn, AFailedSpawnReturnsTheErrorAndDestroysTheFunctionOnce) {
  struct Case {
    usize stack;
    i32 code;
  } cases[] = {{~usize(0), EINVAL}, {usize(1) << 46, EAGAIN}};
  for (const Case& c : cases) {
    // Fresh counters for each case keep one failure from hiding in the sum of the other.
    std::atomic<int> drops{0};
    std::atomic<bool> ran{false};
    auto spawned =
        Builder::make().stack_size(c.stack).spawn([t = Tracked(&drops), &ran] { ran = true; });
    ASSERT_TRUE(spawned.is_err());
    EXPECT_EQ(std::move(spawned).unwrap_err().raw_os_error(), Option<i32>(Some(c.code)));
    // No thread took over the closure, so spawn itself must destroy it: 0 would mean a leak and 2
    // a double destruction.
    EXPECT_EQ(drops.load(), 1);
    EXPECT_FALSE(ran.load());
  }
}

TEST_F(SpawnTest, SpawnPanicsWhenTheSystemRefuses) {
  // A cached minimum stack far beyond the address space.
  usize cached = quon::std::sys_common::MIN_STACK.exchange((usize(1) << 46) + 1);
  std::atomic<int> drops{0};
  std::string message = panic_message([&] { (void)thread::spawn([t = Tracked(&drops)] {}); });
  // Put back before the checks, so that later spawns without a stack size of their own work
  // whatever the outcome here.
  quon::std::sys_common::MIN_STACK.store(cached);
  EXPECT_EQ(message,
            "failed to spawn thread: Os { code: 11, kind: WouldBlock, message: \"Resource "
            "temporarily unavailable\" }");
  EXPECT_EQ(drops.load(), 1);
}

TEST(Spawn, ThePrintedOutputGoesToTheSpawnersCapture) {
  io::stdio::CaptureBuffer captured = io::stdio::CaptureBuffer::make();
  // The clone and `captured` name the same buffer, so the output can be read here after the
  // capture is gone. The capture that was active before is kept for restoring.
  Option<io::stdio::CaptureBuffer> before = io::set_output_capture(Some(captured.clone()));
  // Joining first guarantees that the worker has finished printing before the capture is swapped
  // out.
  thread::spawn([] { println("from {}"_f, Str("the worker")); }).join().unwrap();
  // Restores the earlier capture and hands back the one installed above. The pointer comparison
  // below shows that spawning left this thread's capture in place.
  Option<io::stdio::CaptureBuffer> mine = io::set_output_capture(std::move(before));
  ASSERT_TRUE(mine.is_some());
  EXPECT_TRUE(io::stdio::CaptureBuffer::ptr_eq(mine.unwrap(), captured));
  // Moves the bytes out from under the lock.
  Vec<u8> bytes = std::move(*captured->lock().unwrap());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.as_ptr()), bytes.len()),
            "from the worker\n");
}

}  // namespace
