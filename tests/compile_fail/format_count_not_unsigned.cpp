// Widths and precisions must be unsigned integers.
// error: a width or precision argument ({:1$}, {:.1$}, {:.*}) must be an unsigned integer
// error: CountNotUnsigned<quon::core::fmt::compile::Argument<0>, int>
#include "quon/prelude.hpp"
using namespace quon::prelude;
String f() { return format("{:.*}"_f, -2, Str("abc")); }
