/*
 * Ends the process when a side's handle count passes ISIZE_MAX.
 */
#include "quon/std/sync/mpmc/counter.hpp"

#include "quon/std/process.hpp"

namespace quon::std::sync::mpmc::counter::detail {
void count_overflow() { process::abort(); }
}  // namespace quon::std::sync::mpmc::counter::detail
