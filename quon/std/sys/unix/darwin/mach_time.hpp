// The Mach absolute clock: `mach_absolute_time` counts ticks of a monotonic
// clock that wall-clock changes do not move, and `mach_timebase_info` gives
// the ratio of ticks to nanoseconds.
//
//     mach_timebase_info_data_t tb;
//     (void)mach_timebase_info(&tb);
//     u64 ns = mach_absolute_time() * tb.numer / tb.denom;
//
// Here the ticks are nanoseconds of CLOCK_MONOTONIC, so the timebase is 1/1.
#pragma once

#include <time.h>

#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

using kern_return_t = int;
inline constexpr kern_return_t KERN_SUCCESS = 0;

struct mach_timebase_info_data_t {
  u32 numer;
  u32 denom;
};

// Ticks since an arbitrary start; never decreases.
inline u64 mach_absolute_time() {
  timespec now;
  // CLOCK_MONOTONIC cannot fail with a valid clock and address.
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return u64(now.tv_sec) * 1'000'000'000 + u64(now.tv_nsec);
}

// Stores the tick-to-nanosecond ratio; always succeeds.
inline kern_return_t mach_timebase_info(mach_timebase_info_data_t* info) {
  info->numer = 1;
  info->denom = 1;
  return KERN_SUCCESS;
}

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
