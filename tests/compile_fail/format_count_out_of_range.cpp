// A count argument beyond the arguments given.
// error: format string refers to an argument that was not given
// error: Argument<1>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:.1$}"_f, 1); }
