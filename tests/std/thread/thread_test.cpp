// test-labels: concurrency
#include "quon/std/thread/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quon/alloc/ffi/c_str.hpp"
#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
using quon::CString;
using quon::std::thread::current;
using quon::std::thread::Thread;
using quon::std::thread::ThreadId;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// The counter holds the last id given out, so a counter at 0 yields 1 first and id 0 is never
// issued.
TEST(ThreadId, CountsUpFromTheLastIdAndPanicsWhenExhausted) {
  std::atomic<u64> counter{0};
  EXPECT_EQ(ThreadId::take_from(counter).as_u64(), 1u);
  EXPECT_EQ(ThreadId::take_from(counter).as_u64(), 2u);
  // One below the maximum: the next call may still return 2^64 - 1, and the one after it would
  // wrap to 0, so it must panic.
  counter = ~u64(0) - 1;
  EXPECT_EQ(ThreadId::take_from(counter).as_u64(), ~u64(0));
  // The death check runs the call in a child process, so the panic does not end this test program.
  // The pattern also pins the source file that reports it.
  EXPECT_DEATH(
      (void)ThreadId::take_from(counter),
      "'failed to generate unique thread ID: bitspace exhausted', quon/std/thread/id\\.cpp");
}

TEST(ThreadId, ConcurrentIdsAreUnique) {
  constexpr int THREADS = 8, EACH = 2000;
  std::vector<std::vector<u64>> ids(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own inner vector, and the outer one is sized beforehand,
      // so no lock is needed.
      for (int i = 0; i < EACH; ++i) ids[t].push_back(ThreadId::make().as_u64());
    });
  for (auto& t : threads) t.join();
  std::set<u64> all;
  for (auto& v : ids) all.insert(v.begin(), v.end());
  // The set drops duplicates, so its size reaches 8 * 2000 = 16000 only when no id was given out
  // twice.
  EXPECT_EQ(all.size(), size_t(THREADS * EACH));
  EXPECT_EQ(all.count(0), 0u);
}

// The bytes must hold no NUL, since a C string ends at the first one and make() reports such input
// as an error.
CString cstring(Slice<const u8> bytes) {
  auto r = CString::make(bytes);
  EXPECT_TRUE(r.is_ok());
  return std::move(r).unwrap_unchecked();
}
CString cstring(Str s) { return cstring(s.as_bytes()); }

TEST(Thread, NewHandlesGetConsecutiveIdsAndKeepTheirNames) {
  Thread a = Thread::make(None);
  Thread b = Thread::make(Some(cstring("worker-7")));
  // Holds only while no other thread draws an id between the two calls, so nothing may run
  // alongside this test.
  EXPECT_EQ(b.id().as_u64(), a.id().as_u64() + 1);
  EXPECT_TRUE(a.name().is_none());
  EXPECT_TRUE(a.cname().is_none());
  EXPECT_EQ(b.name().unwrap(), Str("worker-7"));
  EXPECT_STREQ(b.cname().unwrap().as_ptr(), "worker-7");
  std::string long_name(100, 'n');
  Thread c =
      Thread::make(Some(cstring(Str::from_utf8_unchecked(long_name.data(), long_name.size()))));
  EXPECT_EQ(c.name().unwrap().len(), 100u);
  // A C name that is not UTF-8 has no text view.
  const u8 latin1[] = {'c', 0xE9};
  // 0xE9 opens a three-byte sequence in UTF-8, but no bytes follow it. name() therefore gives
  // None, while cname() still gives both bytes.
  Thread d = Thread::make(Some(cstring(Slice<const u8>(latin1))));
  EXPECT_TRUE(d.name().is_none());
  EXPECT_EQ(d.cname().unwrap().count_bytes(), 2u);
}

TEST(Thread, ClonesShareTheRecord) {
  Thread a = Thread::make(Some(cstring("shared")));
  Thread b = a.clone();
  // Equal addresses prove that the clone refers to the same record and is not a copy with equal
  // contents.
  EXPECT_EQ(&a.inner(), &b.inner());
  Thread moved = std::move(a);
  EXPECT_EQ(moved.id(), b.id());
  Thread other = Thread::make(None);
  // `other` already owns a record here, so this covers move assignment over a live handle, not
  // just into an empty one.
  other = std::move(moved);  // releases other's record, takes the shared one
  EXPECT_EQ(other.id(), b.id());
  EXPECT_EQ(b.name().unwrap(), Str("shared"));
}

TEST(Thread, CurrentIsStablePerThreadAndDistinctAcrossThreads) {
  Thread me = current();
  EXPECT_EQ(current().id(), me.id());
  // The test runner's thread was not started through Builder, so its record is made on demand and
  // has no name.
  EXPECT_TRUE(me.name().is_none());  // nothing named this thread

  constexpr int THREADS = 8;
  std::vector<u64> ids(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      ids[t] = current().id().as_u64();
      EXPECT_EQ(current().id().as_u64(), ids[t]);
    });
  for (auto& t : threads) t.join();
  std::set<u64> distinct(ids.begin(), ids.end());
  distinct.insert(me.id().as_u64());
  // Eight workers and this thread: 9 distinct ids, so no two threads share a record.
  EXPECT_EQ(distinct.size(), size_t(THREADS + 1));
}

// The borrowed handle is the record's own: the first use on a thread makes
// the record, and kept handles share it.
TEST(Thread, WithCurrentLendsTheRecordsHandle) {
  // A new thread is needed because its record must not exist yet; on the test's own thread an
  // earlier current() could have made it.
  std::thread([] {
    // Draws an id just before the first use, so that the record made next must carry the following
    // number.
    u64 before = Thread::make(None).id().as_u64();
    // The address is carried out of the callback, and is used only on this same thread while its
    // record is alive.
    const quon::std::thread::Inner* lent =
        quon::std::thread::with_current([](const Thread& t) { return &t.inner(); });
    EXPECT_EQ(lent->id().as_u64(), before + 1);  // made here, after `before`
    EXPECT_TRUE(lent->name().is_none());
    Thread kept = current();
    EXPECT_EQ(&kept.inner(), lent);
    quon::std::thread::with_current([&](const Thread& outer) {
      // Compares the addresses of the handles themselves: a nested call lends the same object
      // again instead of making a temporary one.
      quon::std::thread::with_current([&](const Thread& inner) { EXPECT_EQ(&inner, &outer); });
    });
  }).join();
}

TEST(Thread, AHandleOutlivesItsThread) {
  Option<Thread> kept;
  // join() returns only after the thread has ended, so from here on `kept` is what still refers to
  // its record.
  std::thread([&] { kept = Some(current()); }).join();
  Thread t = std::move(kept).unwrap();
  t.unpark();  // the record and its parker are still there
  EXPECT_NE(t.id(), current().id());
}

TEST(Thread, DebugForms) {
  Thread unnamed = Thread::make(None);
  // The quote inside the name checks that the debug form escapes it.
  Thread named = Thread::make(Some(cstring("ma\"in")));
  std::string id = std::to_string(named.id().as_u64());
  std::string unnamed_id = std::to_string(unnamed.id().as_u64());
  EXPECT_EQ(text(format("{:?}"_f, named)),
            "Thread { id: ThreadId(" + id + "), name: Some(\"ma\\\"in\"), .. }");
  EXPECT_EQ(text(format("{:?}"_f, unnamed)),
            "Thread { id: ThreadId(" + unnamed_id + "), name: None, .. }");
  // The indented form ends with a bare `..` for the fields left out, with no comma after it.
  EXPECT_EQ(text(format("{:#?}"_f, unnamed)), "Thread {\n    id: ThreadId(\n        " + unnamed_id +
                                                  ",\n    ),\n    name: None,\n    ..\n}");
  EXPECT_EQ(text(format("{:?}"_f, unnamed.id())), "ThreadId(" + unnamed_id + ")");
}

}  // namespace
