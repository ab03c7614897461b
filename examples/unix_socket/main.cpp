// Local-domain sockets: a stream listener on a path in a fresh temporary
// directory, a client that asks who it is talking to, and a pair of
// datagram sockets. The socket file stays after the listener is gone, so
// the program removes it, and the directory, at the end.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "quon/core/panic/formatted.hpp"
#include "quon/prelude.hpp"
#include "quon/std/os/unix/net.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace unet = quon::std::os::unix::net;
namespace ffi = quon::std::ffi;
namespace thread = quon::std::thread;

namespace {

ffi::OsStr os(const char* s) {
  return ffi::OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s)));
}

void run() {
  char dir[] = "/tmp/quon-example-XXXXXX";
  if (mkdtemp(dir) == nullptr) quon::panic("no temporary directory"_f);
  char path[64];
  snprintf(path, sizeof path, "%s/echo.sock", dir);
  ffi::OsStr at = os(path);

  unet::UnixListener listener = unet::UnixListener::bind(at).unwrap();
  println("listening: {:?}"_f, listener.local_addr().unwrap());
  auto server = thread::spawn([&listener] {
    unet::Accepted a = listener.accept().unwrap();
    unet::UCred peer = a.stream.peer_cred().unwrap();
    println("server: peer is {:?}"_f, peer);
    Vec<u8> all;
    a.stream.read_to_end(all).unwrap();
    a.stream.write_all(all.as_slice()).unwrap();
  });

  unet::UnixStream s = unet::UnixStream::connect(at).unwrap();
  s.write_all(Str("hello over a path").as_bytes()).unwrap();
  s.shutdown(quon::std::net::Shutdown::Write).unwrap();
  String reply;
  s.read_to_string(reply).unwrap();
  println("client: got {:?} back"_f, reply);
  std::move(server).join().unwrap();

  unet::UnixDatagram::Pair pair = unet::UnixDatagram::pair().unwrap();
  pair.first.send(Str("a datagram").as_bytes()).unwrap();
  u8 buf[64];
  usize n = pair.second.recv(Slice<u8>::from_raw_parts(buf, sizeof buf)).unwrap();
  println("datagram: {:?} from {:?}"_f, Str::from_utf8_unchecked(buf, n),
          pair.first.local_addr().unwrap());

  unlink(path);
  rmdir(dir);
}

}  // namespace

QUON_MAIN(run)
