// `std::process`: running child processes and ending this one.
#pragma once

#include "quon/std/process/exit.hpp"
#include "quon/std/process/exit_status.hpp"
