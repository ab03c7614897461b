// `UnixDatagram`: a local-domain datagram socket, bound to a path, unbound,
// or one end of a pair.
//
//     UnixDatagram a = UnixDatagram::bind("/tmp/a.sock").unwrap();
//     UnixDatagram b = UnixDatagram::unbound().unwrap();
//     io::Result<usize> sent = b.send_to(Str("ping").as_bytes(), "/tmp/a.sock");
//     u8 buf[64];
//     auto [n, from] = a.recv_from(buf).unwrap();   // `from` is unnamed
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/std/os/unix/net/stream.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::os::unix::net {

struct Received {
  usize count;
  SocketAddr addr;
};

class UnixDatagram : public sys::unix::net::DataSocket<UnixDatagram> {
 public:
  struct Pair;

  QUON_EXPORT static io::Result<UnixDatagram> bind(path::Path path);
  // The unnamed address is refused, as for listeners.
  QUON_EXPORT static io::Result<UnixDatagram> bind_addr(const SocketAddr& addr);
  QUON_EXPORT static io::Result<UnixDatagram> unbound();
  QUON_EXPORT static io::Result<Pair> pair();
  using DataSocket::DataSocket;

  // A failed connect leaves the socket open and usable.
  QUON_EXPORT io::Result<void> connect(path::Path path) const;
  QUON_EXPORT io::Result<void> connect_addr(const SocketAddr& addr) const;
  io::Result<SocketAddr> local_addr() const { return SocketAddr::local_of(as_fd()); }
  io::Result<SocketAddr> peer_addr() const { return SocketAddr::peer_of(as_fd()); }

  QUON_EXPORT io::Result<Received> recv_from(Slice<u8> buf) const;
  QUON_EXPORT io::Result<Received> peek_from(Slice<u8> buf) const;
  io::Result<usize> recv(Slice<u8> buf) const { return socket_.read(buf); }
  QUON_EXPORT io::Result<usize> send_to(Slice<const u8> buf, path::Path path) const;
  io::Result<usize> send_to_addr(Slice<const u8> buf, const SocketAddr& addr) const {
    return socket_.send_to(buf, addr.as_ptr(), addr.len());
  }
  // To the connected peer; unconnected, the kernel's error.
  io::Result<usize> send(Slice<const u8> buf) const { return socket_.write(buf); }
  io::Result<void> shutdown(std::net::Shutdown how) const { return socket_.shutdown(int(how)); }
};

struct UnixDatagram::Pair {
  UnixDatagram first, second;
};

}  // namespace quon::std::os::unix::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::os::unix::net::UnixDatagram> {
  static Result fmt(const ::quon::std::os::unix::net::UnixDatagram& d, Formatter& f) {
    return ::quon::std::os::unix::net::fmt_unix_socket("UnixDatagram", d.as_inner(), true, f);
  }
};
// As the pair it stands for: "(first, second)".
template <>
struct Debug<::quon::std::os::unix::net::Received> {
  static Result fmt(const ::quon::std::os::unix::net::Received& p, Formatter& f) {
    return f.debug_tuple_field2_finish("", p.count, p.addr);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
