// test-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/env.hpp"
#include "quon/std/process.hpp"
#include "quon/std/thread.hpp"
#include "std/process/process_fixtures.hpp"

using namespace quon::prelude;
using namespace quon::std::process;
namespace env = quon::std::env;
namespace thread = quon::std::thread;
namespace io = quon::std::io;
using process_fixtures::text;

namespace {

// Children started on many threads at once, on both paths, while other
// threads change the environment: every spawn finishes (no pipe end of one
// spawn is held open by another's child) and sees a whole environment.
TEST(SpawnThreads, ManySpawnersBesideEnvironmentWriters) {
  std::atomic<bool> stop{false};
  Vec<thread::JoinHandle<void>> writers;
  for (int w = 0; w < 2; ++w) {
    writers.push(thread::spawn([&stop, w] {
      for (u32 i = 0; !stop.load() && i < 100000; ++i) {
        env::set_var("QUON_PROCESS_TEST_CHURN", format("{}-{}"_f, w, i));
        env::remove_var("QUON_PROCESS_TEST_GONE");
      }
    }));
  }
  Vec<thread::JoinHandle<u32>> spawners;
  for (int t = 0; t < 16; ++t) {
    spawners.push(thread::spawn([t] {
      u32 ok = 0;
      for (int i = 0; i < 8; ++i) {
        Command c = Command::make("/bin/sh");
        c.arg("-c").arg("echo \"$MINE\"").env("MINE", format("{}"_f, t));
        if ((t + i) % 2 == 1) c.pre_exec([] { return io::Result<void>(Ok()); });
        Output out = c.output().unwrap();
        if (out.status.success() && text(out.stdout.as_slice()) == std::to_string(t) + "\n") ++ok;
      }
      return ok;
    }));
  }
  u32 total = 0;
  for (usize i = 0; i < spawners.len(); ++i) total += std::move(spawners[i]).join().unwrap();
  stop.store(true);
  for (usize i = 0; i < writers.len(); ++i) std::move(writers[i]).join().unwrap();
  EXPECT_EQ(total, 16u * 8u);
}

}  // namespace
