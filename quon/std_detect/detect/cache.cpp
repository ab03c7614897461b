/*
 * Runs the detection and publishes its result in two process-wide words.
 */
#include "quon/std_detect/detect/cache.hpp"

#include "quon/std_detect/detect/os.hpp"

namespace quon::std_detect::detect::cache {

::std::atomic<u64> CACHE[2] = {0, 0};

Initializer detect_and_initialize() {
  Initializer set = os::detect_features(os::hardware());
  // Relaxed order is enough, as each word carries its own initialised mark.
  CACHE[0].store(set.word(0), ::std::memory_order_relaxed);
  CACHE[1].store(set.word(1), ::std::memory_order_relaxed);
  return set;
}

}  // namespace quon::std_detect::detect::cache
