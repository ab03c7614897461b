/*
 * Turns a failed allocation into a handler call carrying size and alignment, or a formatted panic.
 */
#include "quon/alloc/alloc.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"

namespace quon::alloc::alloc {

void handle_alloc_error(Layout layout) {
  __quon_alloc_error_handler(layout.size(), layout.align());
}

}  // namespace quon::alloc::alloc

extern "C" void __qdl_oom(quon::usize size, quon::usize) {
  using namespace quon;
  auto args = format_args("memory allocation of {} bytes failed"_f, size);
  // There is no else: the nounwind call must not return, or the second panic would run too.
  if (__quon_alloc_error_handler_should_panic == 0)
    core::panicking::panic_nounwind_fmt(args, Location{});
  core::panicking::panic_fmt(args, Location{});
}
