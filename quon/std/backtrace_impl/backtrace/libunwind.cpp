/*
 * Adapts the system unwinder's stack walk to a plain callback: `trace_fn` runs for each frame,
 * innermost first, wraps its registers in a `Frame` and turns the callback's answer into a code
 * that continues or stops the walk.
 */
#include "quon/std/backtrace_impl/backtrace/libunwind.hpp"

#include <unwind.h>

namespace quon::std::backtrace_impl::backtrace::libunwind {
namespace {

// Any code but "no reason" stops the walk; 9 is the unwinder's "failure".
constexpr auto STOP = static_cast<_Unwind_Reason_Code>(9);

struct Walk {
  TraceFn f;
  void* data;
};

_Unwind_Reason_Code trace_fn(_Unwind_Context* context, void* arg) {
  Walk& walk = *static_cast<Walk*>(arg);
  int before_ip = 0;
  void* ip = reinterpret_cast<void*>(_Unwind_GetIPInfo(context, &before_ip));
  void* sp = reinterpret_cast<void*>(_Unwind_GetCFA(context));
  return walk.f(walk.data, Frame(ip, sp, before_ip != 0)) ? _URC_NO_REASON : STOP;
}

}  // namespace

void* Frame::symbol_address() const {
  return ip_ == nullptr ? nullptr : _Unwind_FindEnclosingFunction(ip_);
}

void trace_unsynchronized(TraceFn f, void* data) {
  // Can live on this stack because _Unwind_Backtrace makes all its callbacks before it returns.
  Walk walk{f, data};
  _Unwind_Backtrace(trace_fn, &walk);
}

}  // namespace quon::std::backtrace_impl::backtrace::libunwind
