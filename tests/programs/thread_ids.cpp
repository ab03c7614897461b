// The first thread handle of a process has id 1, and every handle after it,
// including those made lazily for threads the library did not start, takes
// the next number.
#include <stdio.h>

#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

int main() {
  printf("main %llu\n", (unsigned long long)thread::current().id().as_u64());
  std::thread([] {
    printf("foreign %llu\n", (unsigned long long)thread::current().id().as_u64());
  }).join();
  thread::Thread made = thread::Thread::make(Some(quon::CString::from(quon::CStr("made"))));
  printf("made %llu\n", (unsigned long long)made.id().as_u64());
  printf("main again %llu\n", (unsigned long long)thread::current().id().as_u64());
  return 0;
}
