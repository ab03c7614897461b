// test-labels: concurrency
#include "quon/std/thread/local.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "quon/core/cell.hpp"
#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
using quon::RefCell;
using quon::std::thread::AccessError;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// What the thread-exit tests below observe; written by destructors.
std::vector<std::string>* journal = nullptr;
// Takes no lock: the tests set the journal before starting their thread and clear it after joining
// it, so the accesses cannot overlap.
void note(const std::string& s) {
  if (journal != nullptr) journal->push_back(s);
}

std::atomic<int> initialised{0};
// The comma expression counts a run of the initializer and then yields the cell, so the count
// shows how often a value was really made.
QUON_THREAD_LOCAL(static, RefCell<u32>, COUNTER, (initialised.fetch_add(1), RefCell<u32>(10)));

TEST(LocalKey, EachThreadInitialisesItsOwnValueOnce) {
  int before = initialised.load();
  COUNTER.with([](RefCell<u32>& c) { *c.borrow_mut() += 1; });
  COUNTER.with([](RefCell<u32>& c) { *c.borrow_mut() += 1; });
  // 10 from the initializer plus the two additions; a second initialisation would have put it back
  // to 10.
  EXPECT_EQ(COUNTER.with([](RefCell<u32>& c) { return *c.borrow(); }), 12u);
  std::thread([] {
    EXPECT_EQ(COUNTER.try_with([](RefCell<u32>& c) { return *c.borrow(); }).unwrap(), 10u);
  }).join();
  // One run for this thread and one for the spawned thread, which saw its own fresh 10.
  EXPECT_EQ(initialised.load(), before + 2);
  EXPECT_EQ(COUNTER.with([](RefCell<u32>& c) { return *c.borrow(); }), 12u);
}

// A value that logs its own end.
struct Noisy {
  std::string name;
  explicit Noisy(std::string n) : name(std::move(n)) {}
  // The source's name is cleared explicitly, since a moved-from std::string may keep its text and
  // its destructor would then log a second end.
  Noisy(Noisy&& other) : name(std::move(other.name)) { other.name.clear(); }
  // Overwrites the old name without logging it, so a value replaced by assignment leaves no trace
  // in the journal.
  Noisy& operator=(Noisy&& other) {
    name = std::move(other.name);
    other.name.clear();
    return *this;
  }
  ~Noisy() {
    if (!name.empty()) note("drop " + name);
  }
};

QUON_THREAD_LOCAL(static, Noisy, FIRST, Noisy("first"));
QUON_THREAD_LOCAL(static, Noisy, SECOND, Noisy("second"));
QUON_THREAD_LOCAL(static, Noisy, SET_ONLY, Noisy("from initializer"));

TEST(LocalKey, ValuesAreDestroyedAtThreadExitFirstTouchedFirst) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] {
    SECOND.with([](Noisy&) {});
    FIRST.with([](Noisy&) {});
    note("exit");
  }).join();
  journal = nullptr;
  // The order follows the first touch on the thread, not the declarations: SECOND was used first
  // and goes first. "exit" precedes both because destruction starts after the thread's function
  // has returned.
  EXPECT_EQ(log, (std::vector<std::string>{"exit", "drop second", "drop first"}));
}

TEST(LocalKey, SetInstallsAValueWithoutRunningTheInitializer) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] {
    SET_ONLY.set(Noisy("set"));
    EXPECT_EQ(SET_ONLY.with([](Noisy& n) { return n.name; }), "set");
    SET_ONLY.set(Noisy("again"));  // assigns to the value
    EXPECT_EQ(SET_ONLY.with([](Noisy& n) { return n.name; }), "again");
  }).join();
  journal = nullptr;
  // Had the initializer run, its value would have appeared here. "set" is missing because the
  // second call assigned over it.
  EXPECT_EQ(log, (std::vector<std::string>{"drop again"}));
}

// A value whose destructor looks at its own key.
struct SelfInspecting {
  ~SelfInspecting();
};
QUON_THREAD_LOCAL(static, SelfInspecting, SELF, SelfInspecting());
// Defined after the key because it names SELF, while the key's declaration already needs the type.
SelfInspecting::~SelfInspecting() {
  // Uses try_with because with would panic: the key counts as destroyed before its value's
  // destructor runs.
  auto r = SELF.try_with([](SelfInspecting&) { return 1; });
  note(r.is_err() ? "self: " + text(format("{:?} {}"_f, r.unwrap_err(), AccessError{}))
                  : "self: alive");
}

TEST(LocalKey, ADestructorSeesItsOwnKeyAsDestroyed) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] { SELF.with([](SelfInspecting&) {}); }).join();
  journal = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"self: AccessError already destroyed"}));
}

// A destructor that touches another key for the first time, creating it.
struct Spawner {
  ~Spawner();
};
QUON_THREAD_LOCAL(static, Noisy, LATE, Noisy("late"));
QUON_THREAD_LOCAL(static, Spawner, SPAWNER, Spawner());
Spawner::~Spawner() {
  note("drop spawner");
  // LATE has not been touched on this thread before, so this runs its initializer while the
  // thread's values are already being destroyed.
  LATE.with([](Noisy&) { note("late created"); });
  // Touching the key again after that (still in this round) finds it alive.
  EXPECT_TRUE(LATE.try_with([](Noisy&) {}).is_ok());
}

TEST(LocalKey, ValuesCreatedDuringDestructionAreDestroyedInALaterRound) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] {
    SPAWNER.with([](Spawner&) {});
    FIRST.with([](Noisy&) {});
  }).join();
  journal = nullptr;
  // FIRST was registered before the exit began, so it goes in the same round as the spawner. LATE
  // came into being during that round and has to wait for the next.
  EXPECT_EQ(log,
            (std::vector<std::string>{"drop spawner", "late created", "drop first", "drop late"}));
}

// A destroyed key stays destroyed on that thread.
struct Checker {
  ~Checker() {
    note(FIRST.try_with([](Noisy&) {}).is_err() ? "first gone" : "first alive");
  }
};
QUON_THREAD_LOCAL(static, Checker, CHECKER, Checker());

TEST(LocalKey, KeysDestroyedEarlierInTheExitReportAccessError) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] {
    FIRST.with([](Noisy&) {});
    // Touched after FIRST, so it is destroyed after it; the other order would find FIRST still
    // alive.
    CHECKER.with([](Checker&) {});
  }).join();
  journal = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"drop first", "first gone"}));
}

// An initializer that touches its own key (once): the value the inner
// initialisation stored stands in meanwhile and goes after the outer one is
// in place.
int reentry_depth = 0;
Noisy make_reentrant();
QUON_THREAD_LOCAL(static, Noisy, REENTRANT, make_reentrant());
Noisy make_reentrant() {
  // The outer call sees 0 and goes on to touch the key; the nested call sees 1 and returns at
  // once, which ends the recursion.
  if (reentry_depth++ == 0) {
    REENTRANT.with([](Noisy& n) { note("inner sees " + n.name); });
    // Finds the value stored by the nested initialisation and does not run the initializer a third
    // time.
    REENTRANT.with([](Noisy& n) { note("again sees " + n.name); });
    return Noisy("outer");
  }
  return Noisy("inner");
}

TEST(LocalKey, AReentrantInitializerIsReplacedByTheOuterValue) {
  std::vector<std::string> log;
  journal = &log;
  std::thread([] {
    EXPECT_EQ(REENTRANT.with([](Noisy& n) { return n.name; }), "outer");
    note("exit");
  }).join();
  journal = nullptr;
  // "drop inner" shows that the old value is itself destroyed when the outer one takes its place.
  // Moving the new value over it by assignment would have logged nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"inner sees inner", "again sees inner", "drop inner",
                                           "exit", "drop outer"}));
}

QUON_THREAD_LOCAL_CONST(static, u32, DEPTH, 7);
QUON_THREAD_LOCAL_CONST(static, RefCell<u32>, CONST_CELL, RefCell<u32>(3));

TEST(LocalKey, ConstantKeysStartWithTheirValue) {
  // Returns the old 7 and leaves 8 behind for this thread; the thread started below begins at 7
  // again.
  EXPECT_EQ(DEPTH.with([](u32& d) { return d++; }), 7u);
  EXPECT_EQ(DEPTH.with([](u32& d) { return d; }), 8u);
  std::thread([] { EXPECT_EQ(DEPTH.with([](u32& d) { return d; }), 7u); }).join();
  CONST_CELL.with([](RefCell<u32>& c) { *c.borrow_mut() = 4; });
  EXPECT_EQ(CONST_CELL.with([](RefCell<u32>& c) { return *c.borrow(); }), 4u);
  std::thread([] {
    EXPECT_EQ(CONST_CELL.with([](RefCell<u32>& c) { return *c.borrow(); }), 3u);
  }).join();
}

struct WithAfterDestruction {
  ~WithAfterDestruction();
};
QUON_THREAD_LOCAL(static, WithAfterDestruction, WITH_AFTER, WithAfterDestruction());
WithAfterDestruction::~WithAfterDestruction() {
  WITH_AFTER.with([](WithAfterDestruction&) {});
}

TEST(LocalKeyDeathTest, WithPanicsOnADestroyedValue) {
  // The threadsafe style runs the test binary afresh for the child instead of only forking, which
  // suits a statement that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The access in the thread's body succeeds and creates the value. The panic comes at thread
  // exit, when the destructor calls with on its own key.
  EXPECT_DEATH(std::thread([] { WITH_AFTER.with([](WithAfterDestruction&) {}); }).join(),
               "'cannot access a Thread Local Storage value during or after destruction: "
               "AccessError', tests/std/thread/local_test\\.cpp:");
}

// An initializer that panics on request, after optionally touching its own
// key (which makes a stand-in value first).
struct Numbered {
  // -1 marks a moved-from object, whose destructor stays silent.
  int n;
  explicit Numbered(int v) : n(v) {}
  Numbered(Numbered&& other) : n(std::exchange(other.n, -1)) {}
  Numbered& operator=(Numbered&& other) {
    n = std::exchange(other.n, -1);
    return *this;
  }
  ~Numbered() {
    if (n != -1) note("drop " + std::to_string(n));
  }
};
struct Script {
  int attempts = 0;
  bool panic = false;
  bool reenter = false;
};
// One per thread, so each test's new thread starts with no attempts and both flags off.
thread_local Script script;
Numbered make_scripted();
QUON_THREAD_LOCAL(static, Numbered, SCRIPTED, make_scripted());
Numbered make_scripted() {
  int attempt = ++script.attempts;
  // Both flags are cleared as they are read, so a nested call neither panics nor reenters. The
  // outer call keeps its own decision in the local and still fails after the nested access.
  bool fail = std::exchange(script.panic, false);
  if (std::exchange(script.reenter, false))
    SCRIPTED.with([](Numbered& n) { note("stand-in " + std::to_string(n.n)); });
  if (fail) quon::core::panicking::panic("initializer failed", {});
  return Numbered(attempt);
}

// Touches SCRIPTED expecting the initializer's panic.
void expect_failed_initialisation() {
  // Catching the panic here lets the same thread go on and use the key again.
  bool panicked = quon::std::panic::catch_unwind([] { SCRIPTED.with([](Numbered&) {}); }).is_err();
  EXPECT_TRUE(panicked);
}

class LocalKeyInitializerPanics : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty hook keeps the expected panics out of the test output; TearDown takes it away
    // again.
    quon::std::panic::set_hook([](const quon::core::panic::PanicInfo&) {});
    journal = &log_;
  }
  void TearDown() override {
    journal = nullptr;
    (void)quon::std::panic::take_hook();
  }
  std::vector<std::string> log_;
};

TEST_F(LocalKeyInitializerPanics, TheNextAccessInitialisesAgain) {
  std::thread([] {
    script.panic = true;
    expect_failed_initialisation();
    // Attempt 1 panicked and left the key uninitialised, so this access runs attempt 2.
    EXPECT_EQ(SCRIPTED.with([](Numbered& n) { return n.n; }), 2);
    note("exit");
  }).join();
  // There is no "drop 1", because the first attempt panicked before it built a value.
  EXPECT_EQ(log_, (std::vector<std::string>{"exit", "drop 2"}));
}

TEST_F(LocalKeyInitializerPanics, AThreadThatNeverSucceededDestroysNothing) {
  std::thread([] {
    script.panic = true;
    expect_failed_initialisation();
    note("exit");
  }).join();
  EXPECT_EQ(log_, (std::vector<std::string>{"exit"}));
}

TEST_F(LocalKeyInitializerPanics, AStandInMadeByAReentryGoesWithTheFailure) {
  std::thread([] {
    script.reenter = true;
    script.panic = true;
    expect_failed_initialisation();
    note("after failure");
    EXPECT_EQ(SCRIPTED.with([](Numbered& n) { return n.n; }), 3);
  }).join();
  EXPECT_EQ(log_, (std::vector<std::string>{"stand-in 2", "drop 2", "after failure", "drop 3"}));
}

// Values whose destructors panic, in both kinds of key.
struct PanicsOnDrop {
  // Destructors are noexcept by default, and a panic unwinding out of one would then end in
  // std::terminate before the library could handle it.
  ~PanicsOnDrop() noexcept(false) { quon::core::panicking::panic("dropped", {}); }
};
QUON_THREAD_LOCAL(static, PanicsOnDrop, LAZY_BOMB, PanicsOnDrop());
QUON_THREAD_LOCAL_CONST(static, PanicsOnDrop, CONST_BOMB, PanicsOnDrop());

TEST(LocalKeyDeathTest, ADestructorThatPanicsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expects the panic's own report first and the runtime's fatal error after it.
  const char* report =
      "thread '<unnamed>' panicked at 'dropped', tests/std/thread/local_test\\.cpp:[0-9]+:[0-9]+\n"
      ".*fatal runtime error: thread local panicked on drop\n$";
  EXPECT_DEATH(std::thread([] { LAZY_BOMB.with([](PanicsOnDrop&) {}); }).join(), report);
  EXPECT_DEATH(std::thread([] { CONST_BOMB.with([](PanicsOnDrop&) {}); }).join(), report);
}

TEST(LocalKey, AccessErrorForms) {
  // The text has 17 characters, so a width of 18 adds one space.
  EXPECT_EQ(text(format("{}|{:?}|{:>18}"_f, AccessError{}, AccessError{}, AccessError{})),
            "already destroyed|AccessError| already destroyed");
  EXPECT_EQ(text(format("{:#?}"_f, AccessError{})), "AccessError");
}

}  // namespace
