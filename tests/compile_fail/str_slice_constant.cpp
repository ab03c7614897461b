// Slicing text off a character boundary while compiling stops the build.
// error: failed_to_slice_string
#include "quon/prelude.hpp"
using namespace quon::prelude;
constexpr Str word = "héllo";
constexpr Str cut = word.slice(0, 2);
