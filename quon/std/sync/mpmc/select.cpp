/*
 * Renders the tokens, ids and outcomes of blocked channel operations as debug text, nested types
 * through their own formatters, and keeps the panic for a too low operation id out of line.
 */
#include "quon/std/sync/mpmc/select.hpp"

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::std::sync::mpmc::select::detail {
void hook_too_low() { core::panicking::assertion::failed<"val > 2">(); }
}  // namespace quon::std::sync::mpmc::select::detail

namespace quon::core::fmt {

using namespace ::quon::std::sync::mpmc::select;

Result Debug<Token>::fmt(const Token& t, Formatter& f) {
  return f.debug_struct("Token")
      .field("array", t.array)
      .field("list", t.list)
      .field("zero", t.zero)
      .finish();
}

Result Debug<ArrayToken>::fmt(const ArrayToken& t, Formatter& f) {
  return f.debug_struct("ArrayToken").field("slot", t.slot).field("stamp", t.stamp).finish();
}

Result Debug<ListToken>::fmt(const ListToken& t, Formatter& f) {
  return f.debug_struct("ListToken").field("block", t.block).field("offset", t.offset).finish();
}

Result Debug<ZeroToken>::fmt(const ZeroToken& t, Formatter& f) {
  // No struct name surrounds the number, and a null packet prints as 0.
  return Debug<usize>::fmt(reinterpret_cast<usize>(t.packet), f);
}

Result Debug<Operation>::fmt(const Operation& o, Formatter& f) {
  return f.debug_tuple("Operation").field(o.id()).finish();
}

Result Debug<Selected>::fmt(const Selected& s, Formatter& f) {
  if (s == Selected::Waiting) return f.write_str("Waiting");
  if (s == Selected::Aborted) return f.write_str("Aborted");
  if (s == Selected::Disconnected) return f.write_str("Disconnected");
  // The three reserved words 0, 1 and 2 are ruled out above, so operation() is valid here; a token
  // at address 4096 prints as Operation(Operation(4096)).
  return f.debug_tuple("Operation").field(s.operation()).finish();
}

}  // namespace quon::core::fmt
