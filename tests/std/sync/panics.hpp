// Helpers for the tests of locks and once-cells: catch a panic and read its
// message, with the panic hook silenced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "std/panics_caught.hpp"

namespace sync_test {

using namespace quon::prelude;
using panics_caught::panic_message;
using panics_caught::Quiet;

inline std::string str(Str s) { return std::string(s.as_chars(), s.len()); }

[[noreturn]] inline void boom() { quon::core::panicking::panic("boom", {}); }

// The Debug or Display form of `value`, as a C++ string for comparisons.
template <class T>
std::string debug(const T& value) {
  return str(format("{:?}"_f, value).as_str());
}
template <class T>
std::string pretty(const T& value) {
  return str(format("{:#?}"_f, value).as_str());
}
template <class T>
std::string display(const T& value) {
  return str(format("{}"_f, value).as_str());
}

}  // namespace sync_test
