// Arguments are named by position only.
// error: format string: named arguments are not supported; use positions like {0} or {:1$}
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:>width$}"_f, 1, 2u); }
