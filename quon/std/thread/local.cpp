/*
 * Cold failure paths of thread-local access: the location's parts are rebuilt into a `Location`,
 * and an `AccessError` goes type-erased, with its `Debug` formatter, into the unwrap panic.
 */
#include "quon/std/thread/local.hpp"

namespace quon::std::thread::local::detail {

void panic_access_error(Location loc) {
  AccessError e;
  core::result::unwrap_failed(
      "cannot access a Thread Local Storage value during or after destruction", &e,
      &core::fmt::format_erased<core::fmt::Debug, AccessError>, loc);
}

void panic_access_error_at(const u8* file, usize file_len, u32 line, u32 col) {
  panic_access_error(
      Location::internal_constructor(reinterpret_cast<const char*>(file), file_len, line, col));
}

}  // namespace quon::std::thread::local::detail
