#include "quon/std/sys_common/backtrace.hpp"

namespace quon::std::sys_common::backtrace {

// Only the header for now: capturing and symbolizing frames come with the
// backtrace module.
core::fmt::Result print(core::fmt::Write& out, PrintFmt) {
  return out.write_str("stack backtrace:\n");
}

}  // namespace quon::std::sys_common::backtrace
