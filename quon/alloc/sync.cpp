#include "quon/alloc/sync.hpp"

namespace quon::alloc::sync {

namespace {
struct Counters {
  ::std::atomic<usize> strong;
  ::std::atomic<usize> weak;
};
}  // namespace

core::alloc::Layout arcinner_layout_for_value_layout(core::alloc::Layout value) {
  return core::alloc::Layout::of<Counters>().extend(value).unwrap().layout.pad_to_align();
}

// `alloc` sits below the platform layer, so it stops the process the way
// the processor does, without the C library.
void abort_on_count_overflow() { __builtin_trap(); }

}  // namespace quon::alloc::sync
