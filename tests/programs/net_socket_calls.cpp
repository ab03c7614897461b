// The library reaches `connect`, `send`, `recv`, `sendto` and `recvfrom`
// through the C library by name, so this program's own definitions stand in
// for them and play a kernel that behaves in ways loopback rarely shows:
//
//   connect  a connect that completes and is then reported as interrupted;
//            the retry meets `EISCONN` from the real kernel.
//   clamp    a buffer of 3 GiB (reserved, never touched) through every
//            send and receive form; the stand-ins record the length asked
//            for and, as the reference platform's kernel does, refuse one
//            over INT_MAX with `EINVAL`.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include "quon/prelude.hpp"
#include "quon/std/net.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;
namespace net = quon::std::net;
using quon::std::sys::unix::net::Socket;

namespace {

template <class F>
F* real(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

int connects_to_interrupt = 0;
int connect_calls = 0;

const usize RESERVED = usize(3) << 30;
u8* reserved = nullptr;
usize asked = 0;

bool in_reserved(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  return reserved != nullptr && b >= reserved && b < reserved + RESERVED;
}

// Records the length; "transfers" it without touching the buffer.
ssize_t pretend(size_t len) {
  asked = len;
  if (len > size_t(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return ssize_t(len);
}

}  // namespace

extern "C" int connect(int fd, const sockaddr* addr, socklen_t len) {
  ++connect_calls;
  const int r = real<int(int, const sockaddr*, socklen_t)>("connect")(fd, addr, len);
  if (r == 0 && connects_to_interrupt > 0) {
    --connects_to_interrupt;
    errno = EINTR;
    return -1;
  }
  return r;
}

extern "C" ssize_t send(int fd, const void* buf, size_t len, int flags) {
  if (in_reserved(buf)) return pretend(len);
  return real<ssize_t(int, const void*, size_t, int)>("send")(fd, buf, len, flags);
}

extern "C" ssize_t recv(int fd, void* buf, size_t len, int flags) {
  if (in_reserved(buf)) return pretend(len);
  return real<ssize_t(int, void*, size_t, int)>("recv")(fd, buf, len, flags);
}

extern "C" ssize_t sendto(int fd, const void* buf, size_t len, int flags, const sockaddr* to,
                          socklen_t to_len) {
  if (in_reserved(buf)) return pretend(len);
  return real<ssize_t(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto")(
      fd, buf, len, flags, to, to_len);
}

extern "C" ssize_t recvfrom(int fd, void* buf, size_t len, int flags, sockaddr* from,
                            socklen_t* from_len) {
  if (in_reserved(buf)) {
    // The sender: 127.0.0.1:4242.
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    sender.sin_port = htons(4242);
    sender.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    memcpy(from, &sender, sizeof sender);
    *from_len = sizeof sender;
    return pretend(len);
  }
  return real<ssize_t(int, void*, size_t, int, sockaddr*, socklen_t*)>("recvfrom")(
      fd, buf, len, flags, from, from_len);
}

namespace {

template <class F>
void show(Str what, F call) {
  asked = 0;
  const io::Result<usize> r = call();
  if (r.is_ok())
    println("{}: asked {}, moved {}"_f, what, asked, r.unwrap_unchecked());
  else
    println("{}: asked {}, error {}"_f, what, asked, r.unwrap_err_unchecked());
}

int interrupted_connect() {
  net::TcpListener listener = net::TcpListener::bind("127.0.0.1:0").unwrap();
  const net::SocketAddr at = listener.local_addr().unwrap();

  connects_to_interrupt = 1;
  connect_calls = 0;
  io::Result<net::TcpStream> client = net::TcpStream::connect(at);
  if (client.is_err()) {
    println("interrupted after completing: {}, {} calls"_f, client.unwrap_err(), connect_calls);
    return 1;
  }
  println("interrupted after completing: connected, {} calls"_f, connect_calls);
  net::Accepted server = listener.accept().unwrap();
  client.unwrap().write(Slice<const u8>(Str("ping").as_bytes())).unwrap();
  u8 buf[8];
  usize n = server.stream.read(Slice<u8>(buf)).unwrap();
  println("the connection carries: {}"_f,
          quon::core::str::from_utf8(Slice<const u8>::from_raw_parts(buf, n)).unwrap());

  // Without an interruption, a socket already connected stays an error.
  Socket again = Socket::make(at, SOCK_STREAM).unwrap();
  const sockaddr_in c = at.as_v4().into_c();
  const sockaddr* raw = reinterpret_cast<const sockaddr*>(&c);
  again.connect(raw, sizeof c).unwrap();
  net::Accepted second = listener.accept().unwrap();
  io::Result<void> twice = again.connect(raw, sizeof c);
  println("connected twice: {}"_f, twice.unwrap_err());
  return 0;
}

int clamped_lengths() {
  reserved = static_cast<u8*>(
      mmap(nullptr, RESERVED, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (reserved == MAP_FAILED) return 1;
  Slice<u8> huge = Slice<u8>::from_raw_parts(reserved, RESERVED);
  Slice<const u8> huge_out = Slice<const u8>::from_raw_parts(reserved, RESERVED);

  net::UdpSocket a = net::UdpSocket::bind("127.0.0.1:0").unwrap();
  net::UdpSocket b = net::UdpSocket::bind("127.0.0.1:0").unwrap();
  const net::SocketAddr b_at = b.local_addr().unwrap();
  a.connect(b_at).unwrap();

  show("send", [&] { return a.send(huge_out); });
  show("recv", [&] { return a.recv(huge); });
  show("peek", [&] { return a.peek(huge); });
  show("sendto", [&] { return a.send_to(huge_out, b_at); });
  asked = 0;
  io::Result<net::Received> from = a.recv_from(huge);
  if (from.is_ok())
    println("recvfrom: asked {}, moved {} from {}"_f, asked, from.unwrap_unchecked().count,
            from.unwrap_unchecked().addr);
  else
    println("recvfrom: asked {}, error {}"_f, asked, from.unwrap_err_unchecked());
  munmap(reserved, RESERVED);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "connect") == 0) return interrupted_connect();
  if (argc == 2 && strcmp(argv[1], "clamp") == 0) return clamped_lengths();
  return 2;
}
