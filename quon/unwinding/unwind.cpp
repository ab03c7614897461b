/*
 * Turns an unwinder reason code into its symbolic name for debug output, or into its number when
 * it has none.
 */
#include "quon/unwinding/unwind.hpp"

#include "quon/core/fmt.hpp"

namespace quon::core::fmt {

Result Debug<_Unwind_Reason_Code>::fmt(_Unwind_Reason_Code code, Formatter& f) {
  static constexpr Str NAMES[] = {
      "_URC_NO_REASON",          "_URC_FOREIGN_EXCEPTION_CAUGHT",
      "_URC_FATAL_PHASE2_ERROR", "_URC_FATAL_PHASE1_ERROR",
      "_URC_NORMAL_STOP",        "_URC_END_OF_STACK",
      "_URC_HANDLER_FOUND",      "_URC_INSTALL_CONTEXT",
      "_URC_CONTINUE_UNWIND",    "_URC_FAILURE",
  };
  // The code is the index, so `NAMES` must stay in numeric order: 5 gives "_URC_END_OF_STACK".
  auto n = static_cast<usize>(code);
  if (n < sizeof NAMES / sizeof NAMES[0]) return f.write_str(NAMES[n]);
  return f.write_fmt(format_args("_Unwind_Reason_Code({})"_f, n));
}

}  // namespace quon::core::fmt
