/*
 * Wraps the C library's call so the header needs no `<stdlib.h>`.
 */
#include "quon/std/sys/unix/abort.hpp"

#include <stdlib.h>

namespace quon::std::sys::unix {

void abort_internal() { ::abort(); }

}  // namespace quon::std::sys::unix
