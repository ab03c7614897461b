// A width that does not fit a usize.
// error: format string: a position, width or precision is too large
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:99999999999999999999}"_f, 1); }
