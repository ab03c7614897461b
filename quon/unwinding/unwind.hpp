// The system unwinder (libgcc_s) as the Itanium exception-handling ABI
// defines it: the exception header, reason codes, actions and context calls.
#pragma once

#include <unwind.h>

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::unwinding {

// The registers a landing pad receives its data in (rax and rdx).
inline constexpr int UNWIND_DATA_REG_0 = 0;
inline constexpr int UNWIND_DATA_REG_1 = 1;

}  // namespace quon::unwinding

// The personality routine named by the unwind information of compiled code.
extern "C" QUON_EXPORT _Unwind_Reason_Code
quon_eh_personality(int version, _Unwind_Action actions, _Unwind_Exception_Class exception_class,
                    _Unwind_Exception* exception, _Unwind_Context* context);

namespace quon::core::fmt {
// The code's name, "_URC_NO_REASON" to "_URC_FAILURE" (codes 0 to 9).
template <>
struct Debug<_Unwind_Reason_Code> {
  QUON_EXPORT static Result fmt(_Unwind_Reason_Code code, Formatter& f);
};
}  // namespace quon::core::fmt
