// A TCP echo server and its clients on loopback, a thread per connection.
//
// The server listens on 127.0.0.1 at a port the system picks and serves a
// known number of connections, each on its own thread, echoing until the
// client shuts its sending half. Each client sends a few lines, reads each
// echo back and shuts down; then the server's threads end and are joined.
#include "quon/core/panic/formatted.hpp"
#include "quon/prelude.hpp"
#include "quon/std/net.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace net = quon::std::net;
namespace thread = quon::std::thread;
namespace io = quon::std::io;

namespace {

constexpr usize CLIENTS = 3;

// Echoes until end of stream; the bytes echoed.
usize echo(net::TcpStream stream) {
  u8 buf[1024];
  usize total = 0;
  for (;;) {
    usize n = stream.read(Slice<u8>::from_raw_parts(buf, sizeof buf)).unwrap();
    if (n == 0) return total;
    stream.write_all(Slice<const u8>::from_raw_parts(buf, n)).unwrap();
    total += n;
  }
}

void serve(net::TcpListener listener) {
  Vec<thread::JoinHandle<usize>> workers;
  for (usize i = 0; i < CLIENTS; ++i) {
    net::Accepted a = listener.accept().unwrap();
    println("server: connection from {}"_f, a.addr);
    workers.push(thread::spawn([s = std::move(a.stream)]() mutable { return echo(std::move(s)); }));
  }
  for (usize i = 0; i < workers.len(); ++i) {
    println("server: a connection ended after {} bytes"_f, std::move(workers[i]).join().unwrap());
  }
}

void client(net::SocketAddr server, usize id) {
  net::TcpStream s = net::TcpStream::connect(server).unwrap();
  s.set_nodelay(true).unwrap();
  for (usize line = 0; line < 2; ++line) {
    String msg = format("client {} line {}\n"_f, id, line);
    s.write_all(msg.as_bytes()).unwrap();
    u8 back[64];
    Slice<u8> echoed = Slice<u8>::from_raw_parts(back, msg.len());
    s.read_exact(echoed).unwrap();
    if (Slice<const u8>(echoed) != msg.as_bytes()) quon::panic("echo differs"_f);
  }
  s.shutdown(net::Shutdown::Write).unwrap();
  Vec<u8> rest;
  s.read_to_end(rest).unwrap();  // the server closes after our shutdown
  println("client {}: all lines came back"_f, id);
}

void run() {
  net::TcpListener listener = net::TcpListener::bind("127.0.0.1:0").unwrap();
  net::SocketAddr at = listener.local_addr().unwrap();
  println("listening on {:?}"_f, listener);
  auto server = thread::spawn([l = std::move(listener)]() mutable { serve(std::move(l)); });
  Vec<thread::JoinHandle<void>> clients;
  for (usize id = 0; id < CLIENTS; ++id) clients.push(thread::spawn([at, id] { client(at, id); }));
  for (usize i = 0; i < clients.len(); ++i) std::move(clients[i]).join().unwrap();
  std::move(server).join().unwrap();
  println("done"_f);
}

}  // namespace

QUON_MAIN(run)
