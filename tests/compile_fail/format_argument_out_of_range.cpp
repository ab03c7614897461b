// A position beyond the arguments given; the error names both.
// error: format string refers to an argument that was not given
// error: ArgumentNotGiven<quon::core::fmt::compile::Argument<2>, quon::core::fmt::compile::ArgumentsGiven<2>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{} {2}"_f, 1, 2); }
