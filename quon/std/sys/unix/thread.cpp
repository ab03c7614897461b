#include "quon/std/sys/unix/thread.hpp"

#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::sys::unix::thread {

void sleep(Duration d) {
  u64 secs = d.as_secs();
  long nsecs = long(d.subsec_nanos());
  while (secs > 0 || nsecs > 0) {
    timespec request{time_t(secs < u64(INT64_MAX) ? secs : u64(INT64_MAX)), nsecs};
    secs -= u64(request.tv_sec);
    // The time left after an interruption is written back into `request`.
    if (nanosleep(&request, &request) == 0) {
      nsecs = 0;
    } else {
      int error = errno;
      if (error != EINTR)
        core::panicking::panic_fmt(
            format_args("assertion failed: `(left == right)`\n  left: `{}`,\n right: `{}`"_f, error,
                        EINTR),
            {});
      secs += u64(request.tv_sec);
      nsecs = request.tv_nsec;
    }
  }
}

void yield_now() { (void)sched_yield(); }

io::Result<core::num::NonZeroUsize> available_parallelism() {
  long n = QUON_TRY(cvt(sysconf(_SC_NPROCESSORS_ONLN)));
  if (n == 0) return Err(io::Error::from_static_message(io::error::constants::UNKNOWN_PARALLELISM));
  return Ok(core::num::NonZeroUsize::new_unchecked(usize(n)));
}

}  // namespace quon::std::sys::unix::thread
