// A pipeline: one child's output is read, filtered here, and fed to another
// child, as `ls /usr/bin | grep -v '^x' | sort -r | head` would be, with the
// middle step done by this program.
//
//     ./build/examples/pipeline [directory]
//
// The first child's standard output and the second's standard input are
// pipes; the filter writes on a thread of its own while this thread reads
// the result, so neither side waits for the other with a full pipe.
#include "quon/prelude.hpp"
#include "quon/std/io.hpp"
#include "quon/std/process.hpp"
#include "quon/std/rt.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;
namespace thread = quon::std::thread;
using quon::std::process::Child;
using quon::std::process::ChildStdin;
using quon::std::process::Command;
using quon::std::process::Output;
using quon::std::process::Stdio;

namespace {

// Names that do not start with "x", one per line.
Vec<u8> keep_lines(Slice<const u8> listing) {
  Vec<u8> kept;
  usize start = 0;
  for (usize i = 0; i < listing.len(); ++i) {
    if (listing[i] != '\n') continue;
    if (i > start && listing[start] != 'x') kept.extend_from_slice(listing.slice(start, i + 1));
    start = i + 1;
  }
  return kept;
}

io::Result<void> run(Str dir) {
  Output listing = QUON_TRY(Command::make("ls").arg(dir).output());
  if (!listing.status.success()) {
    eprintln("ls failed: {}"_f, listing.status);
    return Ok();
  }
  Vec<u8> kept = keep_lines(listing.stdout.as_slice());
  println("ls gave {} bytes; {} bytes after the filter"_f, listing.stdout.len(), kept.len());

  Child sort = QUON_TRY(
      Command::make("sort").arg("-r").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn());
  ChildStdin input = std::move(sort.stdin).unwrap();
  // Feeding and reading at once: a long list would fill both pipes.
  thread::JoinHandle<io::Result<void>> feeder =
      thread::spawn([input = std::move(input), kept = std::move(kept)]() mutable {
        return input.write_all(kept.as_slice());
      });
  Output sorted = QUON_TRY(std::move(sort).wait_with_output());
  QUON_TRY(std::move(feeder).join().unwrap());

  usize shown = 0;
  Slice<const u8> text = sorted.stdout.as_slice();
  for (usize i = 0, start = 0; i < text.len() && shown < 10; ++i) {
    if (text[i] != '\n') continue;
    println("  {}"_f, quon::core::str::from_utf8(text.slice(start, i)).unwrap_or(Str("?")));
    start = i + 1;
    ++shown;
  }
  println("sort ended with {}"_f, sorted.status);
  return Ok();
}

}  // namespace

int main(int argc, char** argv) {
  return quon::std::rt::lang_start(
      [=] {
        Str dir = argc > 1 ? quon::core::str::from_utf8(quon::CStr::from_ptr(argv[1]).to_bytes())
                                 .unwrap_or(Str("/usr/bin"))
                           : Str("/usr/bin");
        io::Result<void> r = run(dir);
        if (r.is_err()) {
          eprintln("pipeline: {}"_f, std::move(r).unwrap_err());
          return 1;
        }
        return 0;
      },
      argc, argv);
}
