// A '{' that is never closed; the error names the brace.
// error: format string: '{' is not closed by '}' (write '{{' for a literal brace)
// error: ByteOffset<5>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{} = {"_f, 1); }
