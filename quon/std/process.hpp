// `std::process`: starting child processes, waiting for them and reading
// how they ended; ending this process.
#pragma once

#include "quon/std/process/child.hpp"
#include "quon/std/process/command.hpp"
#include "quon/std/process/exit.hpp"
#include "quon/std/process/exit_status.hpp"
