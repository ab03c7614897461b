// An argument the format string never uses is a compile error.
// error: an argument is never used by the format string
// error: ArgumentNeverUsed<quon::core::fmt::compile::Argument<1>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{0} {0}"_f, 1, 2); }
