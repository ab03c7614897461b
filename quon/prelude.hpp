// The names most programs use, for `using namespace quon::prelude;`.
//
//     #include "quon/prelude.hpp"
//     using namespace quon::prelude;
//     String s = format("{} + {} = {}"_f, 1, 2, 3);
//     println("{}"_f, s);
//
// Import this rather than `quon` itself: `quon::std` would make `std::`
// ambiguous in the importing scope.
#pragma once

#include "quon/alloc/boxed.hpp"
#include "quon/alloc/fmt.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/core/char_.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/str/lossy.hpp"
#include "quon/std/io/stdio/print.hpp"

namespace quon::prelude {
using namespace core::primitive;
using core::fmt::literals::operator""_f;
using quon::Box;
using quon::BoxedSlice;
using quon::BoxedStr;
using quon::Char;
using quon::Cow;
using quon::Err;
using quon::format;
using quon::format_args;
using quon::Location;
using quon::None;
using quon::Ok;
using quon::Option;
using quon::Result;
using quon::Slice;
using quon::Some;
using quon::Str;
using quon::String;
using quon::Vec;
using quon::std::io::stdio::eprint;
using quon::std::io::stdio::eprintln;
using quon::std::io::stdio::print;
using quon::std::io::stdio::println;
}  // namespace quon::prelude
