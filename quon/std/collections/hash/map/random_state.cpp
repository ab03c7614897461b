#include "quon/std/collections/hash/map/random_state.hpp"

#include "quon/std/sys/unix/rand.hpp"
#include "quon/std/thread/local.hpp"

namespace quon::std::collections::hash::map {

namespace {
struct Keys {
  u64 k0;
  u64 k1;
};
}  // namespace

RandomState RandomState::make() {
  // Drawn once per thread; stepping k0 gives each map of the thread its own.
  QUON_THREAD_LOCAL(static, Keys, KEYS, [] {
    auto [k0, k1] = sys::unix::rand::hashmap_random_keys();
    return Keys{k0, k1};
  }());
  return KEYS.with([](Keys& keys) {
    RandomState state(keys.k0, keys.k1);
    keys.k0 += 1;
    return state;
  });
}

}  // namespace quon::std::collections::hash::map
