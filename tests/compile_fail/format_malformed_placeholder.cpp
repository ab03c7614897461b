// A placeholder that does not follow the grammar; the error names its byte.
// error: format string: malformed placeholder; expected {[position][:[[fill]align][+|-][#][0][width][.precision][type]]}
// error: ByteOffset<6>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("ab {:5 }"_f, 1); }
