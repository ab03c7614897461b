// Panics in in-process tests: the message of a caught panic, and a fixture
// under which panics print nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/panicking.hpp"

namespace panics_caught {

// The message of the panic `f()` raises; "<no panic>" when it returns.
template <class F>
std::string panic_message(F&& f) {
  auto r = quon::std::panic::catch_unwind(std::forward<F>(f));
  if (r.is_ok()) return "<no panic>";
  quon::std::panic::Payload p = std::move(r).unwrap_err();
  auto text = [](quon::Str s) { return std::string(s.as_chars(), s.len()); };
  if (auto s = p.downcast_ref<quon::Str>(); s.is_some()) return text(s.unwrap());
  if (auto s = p.downcast_ref<quon::String>(); s.is_some()) return text(s.unwrap().as_str());
  return "<other payload>";
}

// A fixture whose panics print nothing.
class Quiet : public ::testing::Test {
 protected:
  void SetUp() override {
    quon::std::panicking::set_hook([](const quon::core::panic::PanicInfo&) {});
  }
  void TearDown() override { (void)quon::std::panicking::take_hook(); }
};

}  // namespace panics_caught
