// The exception object that carries a panic through the system unwinder,
// and the C entry points that raise it and take it back.
//
//     core::any::RawAny caught(core::panic::BoxMeUp* payload, void* exception) {
//       u32 code = __quon_start_panic(payload);           // returns only on failure
//       return __quon_panic_cleanup(exception);           // at a catch point
//     }
#pragma once

#include <stddef.h>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/any.hpp"
#include "quon/core/panic/box_me_up.hpp"
#include "quon/unwinding/unwind.hpp"

namespace quon::unwinding {

// "KVX\0QUON", most significant byte first: the class of this library's panics.
inline constexpr u64 EXCEPTION_CLASS = 0x4B56'5800'5155'4F4E;

// 56 bytes: the unwinder's 32-byte header, then ours. Not `_Unwind_Exception`
// itself, whose declared 16-byte alignment would pad the object to 64 bytes.
struct Exception {
  u64 exception_class;
  _Unwind_Exception_Cleanup_Fn exception_cleanup;
  usize private_1;          // the unwinder's
  usize private_2;          // the unwinder's
  const u8* canary;         // tells this copy of the library's panics from another copy's
  core::any::RawAny cause;  // the payload, owned
};
static_assert(sizeof(Exception) == 56 && alignof(Exception) == 8);
static_assert(offsetof(Exception, exception_cleanup) ==
              offsetof(_Unwind_Exception, exception_cleanup));
static_assert(offsetof(Exception, private_1) == offsetof(_Unwind_Exception, private_1));
static_assert(offsetof(Exception, canary) == sizeof(_Unwind_Exception));
inline constexpr auto EXCEPTION_LAYOUT = core::alloc::Layout::of<Exception>();

// Its address, not its value, identifies this copy of the library.
extern const u8 CANARY;
// The unwinder calls this when another runtime destroys one of our panics.
void exception_cleanup(_Unwind_Reason_Code, _Unwind_Exception* header);

// `__quon_start_panic`, inlined where the panic runtime raises: every frame
// between a panic and its catch costs the unwinder twice.
QUON_INLINE u32 start_panic(core::panic::BoxMeUp& payload) {
  core::any::RawAny cause = payload.take_box();
  auto* exception = reinterpret_cast<Exception*>(alloc::alloc::alloc(EXCEPTION_LAYOUT));
  if (exception == nullptr) alloc::alloc::handle_alloc_error(EXCEPTION_LAYOUT);
  *exception = Exception{EXCEPTION_CLASS, &exception_cleanup, 0, 0, &CANARY, cause};
  return _Unwind_RaiseException(reinterpret_cast<_Unwind_Exception*>(exception));
}

}  // namespace quon::unwinding

extern "C" {
// Raises `payload` (taken out of it with `take_box`); returns the unwinder's
// reason code only if raising failed.
QUON_EXPORT quon::u32 __quon_start_panic(quon::core::panic::BoxMeUp* payload);
// The payload of a caught exception, whose object is freed. Never returns for
// an exception that is not a panic of this copy of the library.
QUON_EXPORT quon::core::any::RawAny __quon_panic_cleanup(void* exception);
// The two aborts are defined by the panic runtime above (`std`), which owns
// the fatal-error output.
// Some other runtime destroyed a panic: "Quon panics must be rethrown", abort.
[[noreturn]] QUON_EXPORT void __quon_drop_panic();
// A foreign exception reached a catch boundary: "Quon cannot catch foreign exceptions", abort.
[[noreturn]] QUON_EXPORT void __quon_foreign_exception();
}
