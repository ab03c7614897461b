// test-labels: concurrency
#include "quon/std/sync/mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "quon/alloc/string.hpp"
#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::Mutex;
using quon::std::sync::MutexGuard;
using quon::std::sync::PoisonError;
using quon::std::sync::TryLockError;
using quon::std::sync::TryLockErrorKind;

namespace {

// Exercises a poisoning mutex from several sides: exclusion, guard moves, poison and its removal,
// formatting, and contention on first use. Two helpers carry most cases: one asks from a second
// thread whether the lock is free, the other panics under a guard to leave the mutex poisoned.
// Expected panics are turned into strings and compared, so a test can go on to examine the lock
// afterwards. Guards are kept in inner scopes or as temporaries, because a check made while one is
// still alive would find the lock busy.
class MutexTest : public Quiet {};

// Whether another thread finds `m` free (poisoned or not).
template <class T>
bool free_elsewhere(const Mutex<T>& m) {
  // A plain bool is enough: join() orders the other thread's write before the return.
  bool free = false;
  std::thread([&] {
    auto r = m.try_lock();
    // The is_ok test comes first so that unwrap_err is reached only with an error. If the try got
    // the lock, r holds it until the thread's lambda ends, so the probe has released it again
    // before join() returns.
    free = r.is_ok() || r.unwrap_err().is_poisoned();
  }).join();
  return free;
}

// Poisons `m` by panicking while holding its guard.
template <class T>
void poison(const Mutex<T>& m) {
  // The guard lives inside the lambda, so the panic unwinds through it while the lock is held. The
  // mutex must be unpoisoned on entry, or unwrap() would panic first with a text other than
  // "boom".
  EXPECT_EQ(panic_message([&] {
              MutexGuard<T> g = m.lock().unwrap();
              boom();
            }),
            "boom");
}

// Takes and releases `m` when destroyed.
struct LocksWhenDestroyed {
  const Mutex<int>* m;
  // The temporary guard lasts to the end of the statement, so the increment happens under the lock
  // and the release follows at once.
  ~LocksWhenDestroyed() { *m->lock().unwrap() += 1; }
};

// constinit makes the build fail if construction needs run-time work. ConstantMutexWorks expects
// to find 7 here and leaves 8.
constinit Mutex<int> CONSTANT(7);
constinit Mutex<Vec<String>> CONSTANT_LIST;

}  // namespace

TEST_F(MutexTest, GuardReachesTheDataAndUnlocksAtScopeExit) {
  Mutex<String> m(String::from("a"));
  {
    MutexGuard<String> g = m.lock().unwrap();
    g->push_str("b");
    EXPECT_FALSE(free_elsewhere(m));
    auto again = m.try_lock();  // not re-entrant: busy even for the holder
    ASSERT_TRUE(again.is_err());
    EXPECT_EQ(again.unwrap_err().kind(), TryLockErrorKind::WouldBlock);
  }
  EXPECT_TRUE(free_elsewhere(m));
  EXPECT_EQ(str(m.lock().unwrap()->as_str()), "ab");
  // into_inner consumes the mutex, hence the move, and its result still has to be unwrapped
  // because it reports poison too.
  EXPECT_EQ(str(std::move(m).into_inner().unwrap().as_str()), "ab");
}

TEST_F(MutexTest, ConstantMutexWorks) {
  *CONSTANT.lock().unwrap() += 1;
  // The guard of the statement above died at its semicolon, so this lock finds the mutex free: 7 +
  // 1 = 8.
  EXPECT_EQ(*CONSTANT.lock().unwrap(), 8);
  // An empty collection is a constant too; the first push allocates.
  EXPECT_EQ(CONSTANT_LIST.lock().unwrap()->capacity(), 0u);
  for (Str s : {Str("a"), Str("b"), Str("c")}) CONSTANT_LIST.lock().unwrap()->push(String::from(s));
  MutexGuard<Vec<String>> list = CONSTANT_LIST.lock().unwrap();
  ASSERT_EQ(list->len(), 3u);
  EXPECT_EQ(str((*list)[2].as_str()), "c");
  // Dropping the strings and then shrinking returns the static list to its starting state, empty
  // with capacity 0.
  list->clear();
  list->shrink_to_fit();
  EXPECT_EQ(list->capacity(), 0u);
}

TEST_F(MutexTest, MovedGuardsReleaseExactlyOnce) {
  Mutex<int> a(1), b(2);
  MutexGuard<int> ga = a.lock().unwrap();
  // The move leaves ga with nothing to release, so of the two destructors only one may unlock.
  MutexGuard<int> moved(std::move(ga));
  EXPECT_FALSE(free_elsewhere(a));
  MutexGuard<int> gb = b.lock().unwrap();
  moved = std::move(gb);  // lets go of `a`, takes over `b`
  EXPECT_TRUE(free_elsewhere(a));
  EXPECT_FALSE(free_elsewhere(b));
  // The mutexes hold 1 and 2, so reading 2 shows that the guard's data pointer moved along with
  // the lock.
  EXPECT_EQ(*moved, 2);
}

TEST_F(MutexTest, PanicWhileLockedPoisonsUntilCleared) {
  Mutex<int> m(5);
  poison(m);
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_TRUE(free_elsewhere(m));  // unwinding released the guard

  {
    auto r = m.lock();
    ASSERT_TRUE(r.is_err());
    // The guard travels from the result to e and then to g, so the lock is held without a gap
    // until the closing brace.
    PoisonError<MutexGuard<int>> e = std::move(r).unwrap_err();
    EXPECT_FALSE(free_elsewhere(m));  // the error's guard holds the lock
    MutexGuard<int> g = std::move(e).into_inner();
    EXPECT_EQ(*g, 5);
    *g = 6;
  }
  // Going through the error did not remove the mark, so this fails although the lock is free.
  auto t = m.try_lock();
  ASSERT_TRUE(t.is_err());
  EXPECT_EQ(t.unwrap_err().kind(), TryLockErrorKind::Poisoned);
  // The chain moves the guard out of t into a temporary that unlocks at the semicolon, which the
  // later lock() call relies on.
  EXPECT_EQ(*std::move(t).unwrap_err().into_poison_error().unwrap().into_inner(), 6);

  m.clear_poison();
  EXPECT_FALSE(m.is_poisoned());
  EXPECT_TRUE(m.lock().is_ok());
  EXPECT_TRUE(m.try_lock().is_ok());
}

TEST_F(MutexTest, PoisonedDataStaysReachableWithoutLocking) {
  Mutex<int> m(1);
  poison(m);
  // Poison turns both results into errors, yet each error hands over what was asked for: 1 is
  // overwritten with 2 here, and into_inner then returns 2.
  auto mine = m.get_mut();
  ASSERT_TRUE(mine.is_err());
  *std::move(mine).unwrap_err().into_inner() = 2;
  auto inner = std::move(m).into_inner();
  ASSERT_TRUE(inner.is_err());
  EXPECT_EQ(std::move(inner).unwrap_err().into_inner(), 2);

  Mutex<int> fine(3);
  *fine.get_mut().unwrap() = 4;
  EXPECT_EQ(std::move(fine).into_inner().unwrap(), 4);
}

TEST_F(MutexTest, GuardTakenDuringUnwindingDoesNotPoison) {
  Mutex<int> m(0);
  EXPECT_EQ(panic_message([&] {
              // Built before the panic, d locks and unlocks while the stack unwinds. Its guard was
              // taken when the panic was already under way, so its release must not count as a
              // failed critical section.
              LocksWhenDestroyed d{&m};
              boom();
            }),
            "boom");
  EXPECT_FALSE(m.is_poisoned());
  EXPECT_EQ(*m.lock().unwrap(), 1);
}

TEST_F(MutexTest, PanicOnAnotherThreadPoisons) {
  Mutex<int> m(0);
  std::thread([&] { poison(m); }).join();
  EXPECT_TRUE(m.is_poisoned());
}

TEST_F(MutexTest, DebugForms) {
  Mutex<int> m(5);
  EXPECT_EQ(debug(m), "Mutex { data: 5, poisoned: false, .. }");
  EXPECT_EQ(pretty(m), "Mutex {\n    data: 5,\n    poisoned: false,\n    ..\n}");
  {
    MutexGuard<int> g = m.lock().unwrap();
    // Formatting on the holder's own thread must not wait for the lock, so a placeholder stands in
    // for the data.
    EXPECT_EQ(debug(m), "Mutex { data: <locked>, poisoned: false, .. }");
  }
  poison(m);
  EXPECT_EQ(debug(m), "Mutex { data: 5, poisoned: true, .. }");
}

TEST_F(MutexTest, ErrorForms) {
  Mutex<int> m(0);
  poison(m);
  {
    // This error owns the guard. Without the inner scope, the try_lock below would report
    // WouldBlock instead of Poisoned.
    auto poisoned = m.lock();
    EXPECT_EQ(display(poisoned.unwrap_err()), "poisoned lock: another task failed inside");
    EXPECT_EQ(debug(poisoned.unwrap_err()), "PoisonError { .. }");
    // The message has 41 characters, so a width of 44 puts 3 spaces in front.
    EXPECT_EQ(str(format("{:>44}"_f, poisoned.unwrap_err()).as_str()),
              "   poisoned lock: another task failed inside");
  }
  auto t = m.try_lock();
  EXPECT_EQ(display(t.unwrap_err()), "poisoned lock: another task failed inside");
  EXPECT_EQ(debug(t.unwrap_err()), "Poisoned(..)");

  Mutex<int> busy(0);
  MutexGuard<int> g = busy.lock().unwrap();
  auto blocked = busy.try_lock();
  EXPECT_EQ(display(blocked.unwrap_err()), "try_lock failed because the operation would block");
  EXPECT_EQ(debug(blocked.unwrap_err()), "WouldBlock");
  EXPECT_TRUE(blocked.unwrap_err().is_would_block());
}

TEST_F(MutexTest, UnwrappingAPoisonedLockPanicsWithTheError) {
  Mutex<int> m(0);
  poison(m);
  EXPECT_EQ(panic_message([&] { (void)m.lock().unwrap(); }),
            "called `Result::unwrap()` on an `Err` value: PoisonError { .. }");
  // The guard inside the error was released when unwrap() panicked, so the failed call does not
  // leave the mutex locked.
  EXPECT_TRUE(free_elsewhere(m));
}

// Threads meeting a mutex that was never locked all lock it for the first
// time at once, then keep counting under it.
TEST_F(MutexTest, RacingFirstLockersShareOneMutex) {
  // A first lock happens once per mutex, so each round makes a new one. Every round must end at 8
  // * 200 = 1600; a smaller sum means lost updates.
  constexpr int THREADS = 8, ROUNDS = 50, INCREMENTS = 200;
  for (int round = 0; round < ROUNDS; ++round) {
    Mutex<u64> m(0);
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < INCREMENTS; ++i) *m.lock().unwrap() += 1;
      });
    for (auto& t : threads) t.join();
    ASSERT_EQ(*m.lock().unwrap(), u64(THREADS * INCREMENTS));
  }
}
