// Overflows through frames larger than a page, run as
// `rt_stack_overflow_frames main|spawned 4k|64k|1m`. The frames are built
// without stack probes and touch their lowest byte first, as code compiled
// without probes may: the first fault lands up to a frame below the stack's
// limit, and must still be reported as an overflow of the named thread.
#include <string.h>

#include "quon/core/panic/formatted.hpp"
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;

// Recursing without end is the point of this program.
#pragma GCC diagnostic ignored "-Winfinite-recursion"

namespace {
template <usize N>
[[gnu::noinline, gnu::optimize("no-stack-clash-protection")]] u64 descend(u64 depth) {
  volatile u8 frame[N];
  frame[0] = static_cast<u8>(depth);
  return descend<N>(depth + 1) + frame[N - 1];
}

using Descend = u64 (*)(u64);

// The largest frame stays within the guard range's 1 MiB with its return
// address and saved registers.
Descend descend_for(const char* size) {
  if (strcmp(size, "4k") == 0) return &descend<4 << 10>;
  if (strcmp(size, "64k") == 0) return &descend<64 << 10>;
  if (strcmp(size, "1m") == 0) return &descend<(1 << 20) - 256>;
  return nullptr;
}

void run(int argc, char** argv) {
  Descend descend = argc == 3 ? descend_for(argv[2]) : nullptr;
  if (descend == nullptr) quon::panic("usage: rt_stack_overflow_frames main|spawned 4k|64k|1m"_f);
  if (strcmp(argv[1], "main") == 0) {
    (void)descend(0);
  } else {
    auto deep = quon::std::thread::Builder::make().name(String::from("deep")).spawn([descend] {
      return descend(0);
    });
    (void)std::move(deep).unwrap().join();
  }
}
}  // namespace

QUON_MAIN(run)
