// Helpers for the tests of locks and once-cells: catch a panic and read its
// message, with the panic hook silenced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

namespace sync_test {

using namespace quon::prelude;

inline std::string str(Str s) { return std::string(s.as_chars(), s.len()); }

// The message of the panic `f()` raises; "<no panic>" when it returns.
template <class F>
std::string panic_message(F&& f) {
  auto r = quon::std::panic::catch_unwind(std::forward<F>(f));
  if (r.is_ok()) return "<no panic>";
  quon::std::panic::Payload p = std::move(r).unwrap_err();
  if (auto s = p.downcast_ref<Str>(); s.is_some()) return str(s.unwrap());
  if (auto s = p.downcast_ref<String>(); s.is_some()) return str(s.unwrap().as_str());
  return "<other payload>";
}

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

// A fixture whose panics print nothing.
class Quiet : public ::testing::Test {
 protected:
  void SetUp() override {
    quon::std::panicking::set_hook([](const quon::core::panic::PanicInfo&) {});
  }
  void TearDown() override { (void)quon::std::panicking::take_hook(); }
};

}  // namespace sync_test
