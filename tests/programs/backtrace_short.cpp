// The short backtrace of a panic: the program's frames between the panic
// machinery and start-up, numbered in order, with "./" paths under the
// current directory, then the note.
// test-options: -g -O0
#include "backtrace_layout.hpp"
