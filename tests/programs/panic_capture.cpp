// With a capture buffer installed, the default hook reports into it and
// nothing reaches standard error; other threads print as usual.
#include <thread>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;

static void run() {
  Option<io::stdio::CaptureBuffer> none = io::set_output_capture(None);
  println("never installed: {} {}"_f, none.is_none(), io::stdio::OUTPUT_CAPTURE_USED.load());
  io::stdio::CaptureBuffer captured = io::stdio::CaptureBuffer::make();
  (void)io::set_output_capture(Some(captured.clone()));
  println("captured line"_f);
  auto r = quon::std::panic::catch_unwind([] { quon::core::panicking::panic("boom", {}); });
  std::thread([] { println("from another thread"_f); }).join();
  (void)io::set_output_capture(None);
  auto bytes = captured->lock().unwrap();
  println("captured: {:?}"_f, quon::core::str::from_utf8(bytes->as_slice()).unwrap());
}

QUON_MAIN(run)
