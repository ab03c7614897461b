// A letter that names no formatting trait.
// error: format string: unknown format type (expected ?, x?, X?, x, X, o, b, e, E or p)
// error: ByteOffset<2>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:d}"_f, 1); }
