// test-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/env.hpp"

using namespace quon::prelude;
namespace env = quon::std::env;
using quon::std::ffi::OsString;

namespace {

// Writers change variables while readers read and list them: every value
// seen is one that was written whole, and listings never break.
TEST(EnvThreads, ReadersSeeWholeValues) {
  // The values differ in length and letter, so a cut value or a mixture of two equals none of
  // them.
  const std::vector<std::string> values = {"short", std::string(200, 'x'), std::string(500, 'y')};
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < 300; ++i) {
        // The offset `w` keeps the writers on different values: at i = 0 one writes "short" and
        // the other the 200 x's.
        const std::string& v = values[(i + w) % values.size()];
        env::set_var("QUON_THREADED", Str::from_utf8_unchecked(v.data(), v.size()));
        // From time to time the variable is missing, so readers must also accept None.
        if (i % 7 == 0) env::remove_var("QUON_THREADED");
        env::set_var(format("QUON_THREADED_{}"_f, i % 5), "1");
      }
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        Option<OsString> v = env::var_os("QUON_THREADED");
        if (v.is_some()) {
          Option<Str> text = v.unwrap().as_os_str().to_str();
          // A value that is not UTF-8 becomes "", which is not among the written values and so
          // counts as bad.
          std::string seen =
              text.is_some() ? std::string(text.unwrap().as_chars(), text.unwrap().len()) : "";
          bool known = false;
          for (const std::string& want : values) known |= seen == want;
          if (!known) bad = true;
        }
        if (i % 10 == 0) {
          // Walks a whole listing while the writers add and remove entries.
          for (const auto& [key, value] : env::vars_os()) {
            if (key.is_empty()) bad = true;
          }
        }
      }
    });
  }
  // The threads hold references to `values` and `bad`, so they must end before the result is read
  // and the locals go away.
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(bad);
}

}  // namespace
