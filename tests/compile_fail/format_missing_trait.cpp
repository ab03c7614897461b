// Formatting a type with a trait it does not implement is a compile error.
// error: an argument does not implement LowerHex ({:x})
// error: MissingTrait<quon::core::fmt::compile::Trait::LowerHex, quon::core::fmt::compile::Argument<1>, bool>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{} {:x}"_f, 1, true); }
