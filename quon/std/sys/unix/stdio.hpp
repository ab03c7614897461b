// The raw standard-error writer: unbuffered, lock-free writes to descriptor 2,
// used by panic reports and fatal errors, which must work whatever state the
// buffered streams are in.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::std::sys::unix::stdio {

// Writes all of `text` to descriptor 2, retrying interrupted and short
// writes. A closed descriptor (EBADF) swallows the text silently.
QUON_EXPORT core::fmt::Result write_stderr(Str text);

class PanicOutput final : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str text) override { return write_stderr(text); }
};

// The writer panics and fatal errors print to.
inline PanicOutput panic_output() { return PanicOutput(); }

}  // namespace quon::std::sys::unix::stdio
