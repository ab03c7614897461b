// A message whose move may throw would leave a claimed slot unpublished.
// error: a channel's message must move without throwing
#include "quon/std/sync/mpsc.hpp"
struct Throwing {
  Throwing() = default;
  Throwing(Throwing&&) noexcept(false) {}
};
void f() { auto ends = quon::std::sync::mpsc::channel<Throwing>(); }
