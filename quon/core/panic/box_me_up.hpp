// `BoxMeUp`: how a panic's payload travels from the panicking frame to the
// unwinder, which needs it as an owned heap value.
#pragma once

#include "quon/core/any.hpp"

namespace quon::core::panic::box_me_up {

// Implemented by the panic runtime for each kind of payload. Objects live on
// the panicking thread's stack and are never destroyed through this type.
class BoxMeUp {
 public:
  // Moves the payload into a new heap object (allocated with the value's own
  // layout) and hands over its ownership, leaving a harmless empty value.
  virtual any::RawAny take_box() = 0;
  // Borrows the payload.
  virtual any::AnyRef get() = 0;

 protected:
  BoxMeUp() = default;
  BoxMeUp(const BoxMeUp&) = default;
  ~BoxMeUp() = default;
};

}  // namespace quon::core::panic::box_me_up

namespace quon::core::panic {
using box_me_up::BoxMeUp;
}
