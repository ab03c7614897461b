// For the tests of fault handling and alternate signal stacks: under
// AddressSanitizer, leaves SIGSEGV, SIGBUS and the alternate stacks to the
// library, as they are in a program built without it. Nothing else reads it.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:use_sigaltstack=0";
}
