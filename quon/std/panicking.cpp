// The panic handler. Until the panic runtime unwinds, a panic reports itself
// on standard error and aborts the process.
#include <stdlib.h>

#include "quon/core/fmt.hpp"
#include "quon/core/panic/panic_info.hpp"
#include "quon/std/sys/unix/stdio.hpp"

namespace quon::std::panicking {

[[noreturn]] void begin_panic_handler(const core::panic::PanicInfo& info) {
  const core::fmt::Arguments& message = info.message().unwrap();
  const Location& location = info.location().unwrap();
  auto out = sys::unix::stdio::panic_output();
  (void)core::fmt::write(out, "thread '<unnamed>' panicked at '{}', {}\n"_f, message, location);
  ::abort();
}

}  // namespace quon::std::panicking

extern "C" QUON_EXPORT [[noreturn]] void quon_begin_unwind(const quon::core::panic::PanicInfo* info) {
  quon::std::panicking::begin_panic_handler(*info);
}
