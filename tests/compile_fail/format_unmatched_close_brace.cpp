// A lone '}'.
// error: format string: unmatched '}' (write '}}' for a literal brace)
// error: ByteOffset<2>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("a } {}"_f, 1); }
