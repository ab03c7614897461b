// A first tour of the library: formatting, text, buffers, panics and
// threads. Run it with `./build.sh tour`; `./build.sh tour --panic` ends with
// a panic that nothing catches.
//
// The program starts like every compiled Quon program: its `main` hands the
// tour to the runtime (`lang_start`), which names the thread "main", runs the
// tour behind a catch boundary and turns a panic into exit status 101.
#include <algorithm>
#include <vector>

#include "quon/alloc/ffi/c_str.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/str.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
using quon::CString;
namespace panic = quon::std::panic;
namespace thread = quon::std::thread;

namespace {
void formatting() {
  println("== Formatting"_f);
  println("[{:>6}] [{:<6}] [{:^6}] [{:+06}]"_f, 42, -7, Str("mid"), 5);
  println("{:#x} {:#b} {:?} {:?}"_f, 255, 5u, Str("tab\there"), Option<Char>(Some(Char(U'é'))));
  String built = format("{} + {} = {}"_f, 40, 2, 42);
  println("built: {} ({} bytes)"_f, built, built.len());
}

void text() {
  println("== Text"_f);
  Str s = "héllo, wörld";
  println("{} has {} bytes and {} characters"_f, s, s.len(), s.chars().count());
  println("\"wörld\" starts at byte {:?}"_f, s.find("wörld"));
  for (Str word : s.split(", ")) println("word: {}"_f, word);
  const u8 bytes[] = {'o', 'k', 0xFF, '!'};
  println("lossy: {}"_f, String::from_utf8_lossy(bytes));  // one U+FFFD per bad sequence
}

void buffers() {
  println("== Buffers"_f);
  Vec<u64> squares;  // empty: nothing allocated yet
  for (u64 i = 1; i <= 10; ++i) squares.push(i * i);
  u64 sum = 0;
  for (u64 x : squares) sum += x;
  println("{} squares, capacity {}, sum {}"_f, squares.len(), squares.capacity(), sum);

  String greeting = String::from("hello");
  greeting.push_str(", world");
  greeting.push(U'!');
  println("{:?}"_f, greeting);

  CString path = CString::make("/tmp/tour").unwrap();
  println("{:?} has {} bytes and a terminator"_f, path, path.as_bytes().len());
  const u8 with_nul[] = {'a', 0, 'b'};
  println("rejected: {}"_f, CString::make(Slice<const u8>(with_nul)).unwrap_err());
}

void collections() {
  println("== Collections"_f);
  // Keyed by random SipHash keys: the map's own order changes from run to run.
  Str text = "the cat saw the dog and the dog saw the cat run";
  quon::std::collections::HashMap<Str, u32> counts;
  for (Str word : text.split(" ")) counts.entry(word).or_insert(0) += 1;
  std::vector<Str> words;
  for (auto [word, count] : counts) words.push_back(word);
  std::sort(words.begin(), words.end());
  for (Str word : words) println("{:>4} x{}"_f, word, counts.get(word).unwrap());
}

void panics() {
  println("== Panics"_f);
  // The hook reports the panic on standard error; the payload comes back here.
  auto caught = panic::catch_unwind([] {
    Vec<i32> v;
    quon::core::panicking::panic_fmt(format_args("no element {} in {} elements"_f, 3, v.len()),
                                     {});
  });
  panic::Payload payload = std::move(caught).unwrap_err();
  println("caught: {}"_f, payload.downcast_ref<String>().unwrap());
}

void threads() {
  println("== Threads"_f);
  thread::Thread me = thread::current();
  println("this thread is {:?}, named {}"_f, me, me.name().unwrap_or("<none>"));
}

void tour(bool panic_at_end) {
  formatting();
  text();
  buffers();
  collections();
  panics();
  threads();
  if (panic_at_end) {
    println("== An uncaught panic: exit status 101"_f);
    Option<i32> nothing = None;
    (void)nothing.unwrap();
  }
}
}  // namespace

int main(int argc, char** argv) {
  bool panic_at_end = argc > 1 && quon::CStr::from_ptr(argv[1]) == quon::CStr("--panic");
  return quon::std::rt::lang_start([=] { tour(panic_at_end); }, argc, argv);
}
