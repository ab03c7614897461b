#include "quon/alloc/sync.hpp"

#include <atomic>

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

}  // namespace quon::alloc::sync
