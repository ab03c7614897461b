/*
 * Sizes a counted block: with 8-byte counters, a 4-byte value lands at offset 16 and pads to 24.
 */
#include "quon/alloc/rc.hpp"

namespace quon::alloc::rc {

namespace {
struct Counters {
  usize strong;
  usize weak;
};
}  // namespace

core::alloc::Layout rcbox_layout_for_value_layout(core::alloc::Layout value) {
  return core::alloc::Layout::of<Counters>().extend(value).unwrap().layout.pad_to_align();
}

}  // namespace quon::alloc::rc
