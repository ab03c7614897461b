// The program ends while another thread holds standard output forever: the
// cleanup returns at once and flushes nothing, so exit never waits for a
// stuck print.
#include <unistd.h>

#include <future>
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;

static void run() {
  std::promise<void> holding;
  std::thread([&holding] {
    io::StdoutLock lock = io::stdout().lock();
    io::write_fmt(lock, "held"_f).unwrap();
    holding.set_value();
    for (;;) ::pause();
  }).detach();
  holding.get_future().wait();
  eprintln("returning"_f);
}

QUON_MAIN(run)
