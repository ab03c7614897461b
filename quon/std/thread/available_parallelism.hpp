// How many threads can usefully run at once.
//
//     io::Result<core::num::NonZeroUsize> n = std::thread::available_parallelism();
//     usize workers = n.is_ok() ? n.unwrap().get() : 1;
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/nonzero.hpp"
#include "quon/std/io/error.hpp"

namespace quon::std::thread {

// The number of online processors. Errors: the system's error when the query
// fails; the `NotFound` error "The number of hardware threads is not known
// for the target platform" when the system reports no count.
QUON_EXPORT io::Result<core::num::NonZeroUsize> available_parallelism();

}  // namespace quon::std::thread
