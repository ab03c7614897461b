// C++ (Itanium) symbol names made readable by the toolchain's own demangler.
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/std/backtrace_impl/symbolize/bytes.hpp"

namespace quon::std::backtrace_impl::symbolize::demangle {

// The readable form of a mangled name; `None` when it is not one.
QUON_EXPORT Option<String> demangle(Slice<const u8> name);

}  // namespace quon::std::backtrace_impl::symbolize::demangle
