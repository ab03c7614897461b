// Formatting a type with a trait it does not implement is a compile error.
// error: an argument does not implement LowerHex ({:x})
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:x}"_f, true); }
