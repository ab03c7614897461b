// The personality routine: for each frame whose unwind information names it,
// the unwinder asks whether to pass by, run a cleanup or stop there.
#include "quon/config.hpp"
#include "quon/unwinding/dwarf/eh.hpp"
#include "quon/unwinding/unwind.hpp"

namespace {

namespace eh = quon::unwinding::dwarf::eh;
using Kind = eh::EHAction::Kind;

quon::usize text_base(void* context) {
  return _Unwind_GetTextRelBase(static_cast<_Unwind_Context*>(context));
}
quon::usize data_base(void* context) {
  return _Unwind_GetDataRelBase(static_cast<_Unwind_Context*>(context));
}

}  // namespace

// Foreign exceptions are treated like our own panics: the class is not looked at.
_Unwind_Reason_Code quon_eh_personality(int version, _Unwind_Action actions,
                                        _Unwind_Exception_Class, _Unwind_Exception* exception,
                                        _Unwind_Context* context) {
  if (version != 1) return _URC_FATAL_PHASE1_ERROR;

  auto* lsda = static_cast<const quon::u8*>(_Unwind_GetLanguageSpecificData(context));
  int ip_before_instruction = 0;
  quon::usize ip = _Unwind_GetIPInfo(context, &ip_before_instruction);
  // A return address points past the call; step back into it.
  if (ip_before_instruction == 0) ip -= 1;
  eh::EHContext eh_context{
      ip, _Unwind_GetRegionStart(context), {&text_base, context}, {&data_base, context}};

  auto found = eh::find_eh_action(lsda, eh_context);
  if (found.is_err()) return _URC_FATAL_PHASE1_ERROR;
  eh::EHAction action = found.unwrap_unchecked();

  if (actions & _UA_SEARCH_PHASE) {
    switch (action.kind) {
      case Kind::None:
      case Kind::Cleanup: return _URC_CONTINUE_UNWIND;
      case Kind::Catch: return _URC_HANDLER_FOUND;
      case Kind::Terminate: break;
    }
    return _URC_FATAL_PHASE1_ERROR;
  }
  switch (action.kind) {
    case Kind::None: return _URC_CONTINUE_UNWIND;
    case Kind::Cleanup:
    case Kind::Catch:
      _Unwind_SetGR(context, quon::unwinding::UNWIND_DATA_REG_0,
                    reinterpret_cast<_Unwind_Word>(exception));
      _Unwind_SetGR(context, quon::unwinding::UNWIND_DATA_REG_1, 0);
      _Unwind_SetIP(context, action.lpad);
      return _URC_INSTALL_CONTEXT;
    case Kind::Terminate: break;
  }
  return _URC_FATAL_PHASE2_ERROR;
}
