/*
 * Registers functions with `_tlv_atexit` and checks when, where and in what order they run as a
 * thread or the process ends. The functions append letters to a shared `Record`, which the test
 * reads only after joining the thread.
 */
#include "quon/std/sys/unix/darwin/tlv.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <string>
#include <thread>

using quon::std::sys::unix::darwin::_tlv_atexit;

namespace {

struct Record {
  pthread_t ran_on{};
  int runs = 0;
  std::string order;
};

void note_a(void* arg) {
  auto* r = static_cast<Record*>(arg);
  r->ran_on = pthread_self();
  r->runs += 1;
  r->order += "a";
}
void note_b(void* arg) { static_cast<Record*>(arg)->order += "b"; }
void late(void* arg) { static_cast<Record*>(arg)->order += "L"; }
// Registers another function while the exit functions are already running; `late` must still get
// its turn.
void registers_late(void* arg) {
  static_cast<Record*>(arg)->order += "r";
  _tlv_atexit(&late, arg);
}

TEST(TlvAtexit, RunsOnceOnTheExitingThreadNewestFirst) {
  Record record;
  pthread_t id{};
  std::thread t([&] {
    id = pthread_self();
    _tlv_atexit(&note_a, &record);
    _tlv_atexit(&note_b, &record);
    EXPECT_EQ(record.runs, 0);
  });
  t.join();
  EXPECT_EQ(record.runs, 1);
  EXPECT_TRUE(pthread_equal(record.ran_on, id));
  // `note_a` was registered first and so runs last.
  EXPECT_EQ(record.order, "ba");
}

TEST(TlvAtexit, RunsWhatIsRegisteredDuringTeardown) {
  Record record;
  std::thread([&] { _tlv_atexit(&registers_late, &record); }).join();
  EXPECT_EQ(record.order, "rL");
}

TEST(TlvAtexit, RunsAfterPthreadExit) {
  Record record;
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, nullptr,
                [](void* arg) -> void* {
                  _tlv_atexit(&note_a, arg);
                  // Leaves without returning from the start function, which must still trigger the
                  // registered ones.
                  pthread_exit(nullptr);
                },
                &record),
            0);
  ASSERT_EQ(pthread_join(t, nullptr), 0);
  EXPECT_EQ(record.runs, 1);
}

// Writes to descriptor 2 because the death test matches its pattern against the child's standard
// error.
void say_bye(void*) { (void)!write(2, "main thread function ran\n", 25); }

TEST(TlvAtexitDeathTest, MainThreadFunctionsRunAtExit) {
  EXPECT_EXIT(
      {
        _tlv_atexit(&say_bye, nullptr);
        exit(3);
      },
      testing::ExitedWithCode(3), "main thread function ran");
}

}  // namespace
