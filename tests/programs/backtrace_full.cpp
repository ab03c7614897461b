// The full backtrace of a panic: every frame with its address, absolute
// paths, the panic machinery and the start-up frames included.
// test-options: -g -O0
#include "backtrace_layout.hpp"
