/*
 * Passes SIG_DFL and sigpipe::INHERIT to run_with, whose result becomes main's.
 */
#include "rt_sigpipe.hpp"

int main(int argc, char** argv) { return run_with(argc, argv, SIG_DFL, sigpipe::INHERIT); }
