// An argument the format string never uses is a compile error.
// error: an argument is never used by the format string
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{}"_f, 1, 2); }
