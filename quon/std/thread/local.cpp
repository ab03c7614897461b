#include "quon/std/thread/local.hpp"

namespace quon::std::thread::local::detail {

void panic_access_error(Location loc) {
  AccessError e;
  core::result::unwrap_failed(
      "cannot access a Thread Local Storage value during or after destruction", &e,
      &core::fmt::format_erased<core::fmt::Debug, AccessError>, loc);
}

}  // namespace quon::std::thread::local::detail
