// Descriptor ownership: `RawFd`, `OwnedFd`, `BorrowedFd`.
#pragma once

#include "quon/std/os/fd/owned.hpp"
#include "quon/std/os/fd/raw.hpp"
