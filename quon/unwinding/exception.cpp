/*
 * Ends the life of exception objects: the cleanup callback destroys the payload with the object,
 * while __quon_panic_cleanup frees the object and hands the payload to its caller.
 */
#include "quon/unwinding/exception.hpp"

#include "quon/alloc/boxed/any.hpp"

namespace quon::unwinding {

// Serves as an identity by its address; the value is not compared.
const u8 CANARY = 0;

void exception_cleanup(_Unwind_Reason_Code, _Unwind_Exception* header) {
  auto* exception = reinterpret_cast<Exception*>(header);
  // The payload is reached through the object, so it goes first.
  alloc::boxed::any::drop(exception->cause);
  alloc::alloc::dealloc(exception, EXCEPTION_LAYOUT);
  __quon_drop_panic();
}

}  // namespace quon::unwinding

using quon::unwinding::Exception;
namespace unwinding = quon::unwinding;

quon::u32 __quon_start_panic(quon::core::panic::BoxMeUp* payload) {
  return unwinding::start_panic(*payload);
}

quon::core::any::RawAny __quon_panic_cleanup(void* object) {
  auto* exception = static_cast<Exception*>(object);
  // The class is checked before canary and cause, which only objects of this layout have.
  if (exception->exception_class != unwinding::EXCEPTION_CLASS) {
    // Another runtime's: only it knows how to free the object.
    _Unwind_DeleteException(static_cast<_Unwind_Exception*>(object));
    __quon_foreign_exception();
  }
  if (exception->canary != &unwinding::CANARY) __quon_foreign_exception();
  // Copied out before the memory holding it is freed.
  quon::core::any::RawAny cause = exception->cause;
  quon::alloc::alloc::dealloc(exception, unwinding::EXCEPTION_LAYOUT);
  return cause;
}
