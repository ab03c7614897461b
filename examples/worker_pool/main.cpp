// A pool of worker threads: jobs go out through one channel, results come
// back through another. A job the workers cannot do panics its worker; the
// pool joins every worker and reports which one panicked and why, while the
// other workers finish the remaining jobs.
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/sync/mpmc.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace mpmc = quon::std::sync::mpmc;
namespace panic = quon::std::panic;
namespace thread = quon::std::thread;

namespace {
struct Job {
  u32 id;
  u64 n;
};
struct Done {
  u32 job;
  u64 sum_of_squares;
};

u64 sum_of_squares(u64 n) {
  if (n == 13) quon::core::panicking::panic("unlucky job", {});
  u64 sum = 0;
  for (u64 i = 1; i <= n; ++i) sum += i * i;
  return sum;
}

i32 run() {
  auto [jobs, inbox] = mpmc::channel<Job>();
  auto [results, outbox] = mpmc::channel<Done>();

  Vec<thread::JoinHandle<u32>> workers;
  for (u32 w = 0; w < 3; ++w) {
    auto my_jobs = inbox.clone();
    auto my_results = results.clone();
    auto work = [my_jobs = std::move(my_jobs), my_results = std::move(my_results)]() mutable {
      u32 done = 0;
      // Ends when every sender is gone and the queue is empty.
      while (true) {
        auto job = my_jobs.recv();
        if (job.is_err()) break;
        Job j = std::move(job).unwrap();
        u64 s = sum_of_squares(j.n);
        (void)my_results.send(Done{j.id, s});
        ++done;
      }
      return done;
    };
    workers.push(
        thread::Builder::make().name(format("worker-{}"_f, w)).spawn(std::move(work)).unwrap());
  }
  {
    auto drop_inbox = std::move(inbox);
    auto drop_results = std::move(results);
  }

  const u64 sizes[] = {10, 100, 13, 1000, 7, 50};
  for (u32 id = 0; id < 6; ++id) jobs.send(Job{id, sizes[id]}).unwrap();
  { auto close = std::move(jobs); }  // no more jobs: idle workers stop

  u32 received = 0;
  while (true) {
    auto done = outbox.recv();
    if (done.is_err()) break;  // every worker has gone
    Done d = std::move(done).unwrap();
    println("job {} -> {}"_f, d.job, d.sum_of_squares);
    ++received;
  }
  u32 panicked = 0;
  for (usize w = 0; w < workers.len(); ++w) {
    auto outcome = std::move(workers[w]).join();
    if (outcome.is_ok()) {
      println("worker-{} finished {} jobs"_f, w, std::move(outcome).unwrap());
    } else {
      panic::Payload payload = std::move(outcome).unwrap_err();
      println("worker-{} panicked: {}"_f, w, payload.downcast_ref<Str>().unwrap_or("?"));
      ++panicked;
    }
  }
  println("{} of 6 jobs done, {} worker panicked"_f, received, panicked);
  return received == 5 && panicked == 1 ? 0 : 1;
}
}  // namespace

QUON_MAIN(run)
