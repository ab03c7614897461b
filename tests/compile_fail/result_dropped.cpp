// A Result must be looked at.
// error: ignoring returned value of type
#include "quon/prelude.hpp"
using namespace quon::prelude;
Result<int, int> g();
void f() { g(); }
