// A text literal must be valid UTF-8: a lone surrogate's encoding is not.
// error: invalid_literal
#include "quon/prelude.hpp"
using namespace quon::prelude;
Str s = "a\xED\xA0\x80";
