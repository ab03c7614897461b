// A first tour of the library: formatting, floats, text, case mapping and CPU
// features, buffers, collections, panics, threads, paths, the environment,
// files and child processes. Run it with `./build.sh tour`;
// `./build.sh tour --panic` ends with a panic that nothing catches.
//
// The program starts like every compiled Quon program: its `main` hands the
// tour to the runtime (`lang_start`), which names the thread "main", runs the
// tour behind a catch boundary and turns a panic into exit status 101.
#include <limits>

#include "quon/alloc/collections/btree.hpp"
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/str.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"
#include "quon/std/env.hpp"
#include "quon/std/fs.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/path.hpp"
#include "quon/std/process.hpp"
#include "quon/std/rt.hpp"
#include "quon/std/thread.hpp"
#include "quon/std_detect/detect.hpp"

using namespace quon::prelude;
using quon::CString;
namespace env = quon::std::env;
namespace panic = quon::std::panic;
using quon::std::path::Path;
using quon::std::path::PathBuf;
namespace thread = quon::std::thread;
namespace fs = quon::std::fs;
namespace detect = quon::std_detect::detect;

namespace {
void formatting() {
  println("== Formatting"_f);
  println("[{:>6}] [{:<6}] [{:^6}] [{:+06}]"_f, 42, -7, Str("mid"), 5);
  println("{:#x} {:#b} {:?} {:?}"_f, 255, 5u, Str("tab\there"), Option<Char>(Some(Char(U'é'))));
  String built = format("{} + {} = {}"_f, 40, 2, 42);
  println("built: {} ({} bytes)"_f, built, built.len());
}

void floats() {
  println("== Floats"_f);
  // No precision: the fewest digits that read back; Debug keeps a point and
  // switches to an exponent for very large and very small values.
  println("{} {} {:?} {:?} {:?}"_f, 0.1 + 0.2, 1e21, 1.0, 1e16, 0.00001);
  // A precision: exact digits, rounded half to even on the binary value.
  println("{:.2} {:.0} {:.0} {:.1}"_f, 0.125, 0.5, 1.5, 0.35);
  println("{:e} {:E} {:.2e} {:.1e}"_f, 1234.5, 1234.5, 1234.5, 9.99);
  double inf = std::numeric_limits<double>::infinity();
  println("[{:+}] [{:08.3}] [{:>8}] [{}]"_f, 1.0, -1.5, 0.1f, -inf);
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

void case_and_cpu() {
  println("== Case and CPU features"_f);
  Str shout = "\u3000  straße, Σίσυφος \n";
  println("{:?} trimmed and upper-cased: {}"_f, shout, shout.trim().to_uppercase());
  println("lower-cased: {} (final sigma at the end of a word)"_f, Str("ΣΊΣΥΦΟΣ").to_lowercase());
  println("'ß' upper-cases to {:?}"_f, Char(U'ß').to_uppercase());
  String present;
  for (auto [name, detected] : detect::features())
    if (detected) {
      if (!present.is_empty()) present.push(' ');
      present.push_str(name);
    }
  println("this CPU has: {}"_f, present);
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
  println("== Sorting and an ordered map"_f);
  Vec<Str> words;
  for (Str w : Str("the cat saw the dog and the dog saw a cat").split(" ")) words.push(w);
  words.sort();  // stable, by `<`
  println("sorted: {:?}"_f, words);
  quon::BTreeMap<Str, u64> counts;  // ascending keys
  for (Str w : words) counts.entry(w).or_insert(0) += 1;
  println("counts: {:?}"_f, counts);
}

void hash_map() {
  println("== A hash map"_f);
  // Keyed by random SipHash keys: the map's own order changes from run to run.
  Str text = "the cat saw the dog and the dog saw the cat run";
  quon::std::collections::HashMap<Str, u32> counts;
  for (Str word : text.split(" ")) counts.entry(word).or_insert(0) += 1;
  Vec<Str> words;
  for (auto [word, count] : counts) words.push(word);
  words.sort();
  for (Str word : words) println("{:>4} x{}"_f, word, counts.get(word).unwrap());
}

void panics() {
  println("== Panics"_f);
  // The hook reports the panic on standard error; the payload comes back here.
  auto caught = panic::catch_unwind([] {
    Vec<i32> v;
    quon::core::panicking::panic_fmt(format_args("no element {} in {} elements"_f, 3, v.len()), {});
  });
  panic::Payload payload = std::move(caught).unwrap_err();
  println("caught: {}"_f, payload.downcast_ref<String>().unwrap());
}

void threads() {
  println("== Threads"_f);
  thread::Thread me = thread::current();
  println("this thread is {:?}, named {}"_f, me, me.name().unwrap_or("<none>"));

  // Each thread sums its half; `join` hands back the value (or the payload
  // of the thread's panic).
  thread::JoinHandle<u64> low = thread::spawn([] {
    u64 sum = 0;
    for (u64 i = 1; i <= 50; ++i) sum += i;
    return sum;
  });
  auto high = thread::Builder::make().name(String::from("high")).spawn([] {
    u64 sum = 0;
    for (u64 i = 51; i <= 100; ++i) sum += i;
    println("  summed on thread {}"_f, thread::current().name().unwrap());
    return sum;
  });
  u64 total = std::move(low).join().unwrap() + std::move(high).unwrap().join().unwrap();
  println("1 + ... + 100 = {}"_f, total);

  // Scoped threads may borrow local data: the scope waits for all of them.
  Vec<u64> squares;
  for (u64 i = 0; i < 4; ++i) squares.push(0);
  thread::scope([&](const thread::Scope& s) {
    for (usize i = 0; i < squares.len(); ++i) (void)s.spawn([&, i] { squares[i] = i * i; });
  });
  println("squares: {:?}"_f, squares);
}

void paths_and_environment() {
  println("== Paths and the environment"_f);
  Path p = "/usr/local//share/./doc/quon.tar.gz";
  println("{:?}"_f, p.components());
  println("parent {:?}, name {:?}, stem {:?}, extension {:?}"_f, p.parent(), p.file_name(),
          p.file_stem(), p.extension());
  PathBuf docs = p.parent().unwrap().join("html/index.html");
  println("joined: {}, equal to the same path spelt otherwise: {}"_f, docs.as_path().display(),
          docs == Path("/usr/local/share/doc/html//index.html/"));

  println("arguments: {:?}"_f, env::args_os());
  quon::std::io::Result<PathBuf> here = env::current_dir();
  if (here.is_ok()) println("current directory: {}"_f, here.unwrap().as_path().display());
  Option<quon::std::ffi::OsString> search = env::var_os("PATH");
  if (search.is_some()) {
    usize dirs = 0;
    for (const PathBuf& dir : env::split_paths(search.unwrap()))
      dirs += !dir.as_os_str().is_empty();
    println("PATH lists {} directories"_f, dirs);
  }
}

void processes() {
  println("== Processes"_f);
  namespace process = quon::std::process;
  quon::std::io::Result<process::Output> out = process::Command::make("sh")
                                                   .arg("-c")
                                                   .arg("echo \"hello from $WHO\"; exit 3")
                                                   .env("WHO", "a child")
                                                   .output();
  if (out.is_err()) {
    println("could not run sh: {}"_f, std::move(out).unwrap_err());
    return;
  }
  process::Output o = std::move(out).unwrap();
  println("{:?}"_f, o);
  Str said = quon::core::str::from_utf8(o.stdout.as_slice()).unwrap_or(Str(""));
  println("the child said {:?} and ended with {}"_f, said, o.status);
}

void files() {
  println("== Files"_f);
  // A small tree in a fresh temporary directory: written, read, listed, removed.
  PathBuf dir = env::temp_dir().as_path().join(format("quon_tour_{}"_f, quon::std::process::id()));
  PathBuf notes = dir.as_path().join("notes");
  PathBuf hello = notes.as_path().join("hello.txt");
  fs::create_dir_all(notes.as_path().join("old")).unwrap();
  fs::write(hello, Str("hello, files\n").as_bytes()).unwrap();
  print("read back: {}"_f, fs::read_to_string(hello).unwrap());
  fs::Metadata m = fs::metadata(hello).unwrap();
  println("{} bytes, read-only: {}, a file: {}"_f, m.len(), m.permissions().readonly(),
          hello.as_path().is_file());
  fs::ReadDir list = fs::read_dir(notes).unwrap();
  for (quon::std::io::Result<fs::DirEntry>& e : list) {
    fs::DirEntry entry = std::move(e).unwrap();
    println("  {} ({})"_f, entry.path().as_path().display(),
            entry.file_type().unwrap().is_dir() ? Str("directory") : Str("file"));
  }
  fs::remove_dir_all(dir).unwrap();
  println("removed: {}"_f, !fs::try_exists(dir).unwrap());
}

void tour(bool panic_at_end) {
  formatting();
  floats();
  text();
  case_and_cpu();
  buffers();
  collections();
  hash_map();
  panics();
  threads();
  paths_and_environment();
  files();
  processes();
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
