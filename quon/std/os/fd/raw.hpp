// `RawFd`: a descriptor number as the C library passes it.
#pragma once

#include "quon/core/primitive.hpp"

namespace quon::std::os::fd::raw {

// -1 is never a valid owned or borrowed descriptor.
using RawFd = i32;

}  // namespace quon::std::os::fd::raw

namespace quon::std::os::fd {
using raw::RawFd;
}
