/*
 * Waits by pause instructions in growing bursts, or by yielding the processor.
 */
#include "quon/std/sync/mpmc/utils.hpp"

#include "quon/std/thread/sleep.hpp"

namespace quon::std::sync::mpmc::utils {

namespace {
void spin(u32 rounds) {
  for (u32 i = 0; i < rounds; ++i) __builtin_ia32_pause();
}
}  // namespace

void Backoff::spin_light() {
  u32 step = step_ < SPIN_LIMIT ? step_ : SPIN_LIMIT;
  spin(step * step);
  // From step 0, seven calls spin 0, 1, 4, 9, 16, 25 and 36 rounds; step 7 then makes
  // is_completed() true.
  if (step_ <= SPIN_LIMIT) step_ += 1;
}

void Backoff::spin_heavy() {
  if (step_ <= SPIN_LIMIT) {
    spin(step_ * step_);
    step_ += 1;
  } else {
    thread::yield_now();
  }
}

}  // namespace quon::std::sync::mpmc::utils
