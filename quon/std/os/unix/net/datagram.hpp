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

class UnixDatagram {
 public:
  using Duration = core::time::Duration;
  struct Pair;

  QUON_EXPORT static io::Result<UnixDatagram> bind(path::Path path);
  // The unnamed address is refused, as for listeners.
  QUON_EXPORT static io::Result<UnixDatagram> bind_addr(const SocketAddr& addr);
  QUON_EXPORT static io::Result<UnixDatagram> unbound();
  QUON_EXPORT static io::Result<Pair> pair();
  explicit UnixDatagram(sys::unix::net::Socket socket) : socket_(::std::move(socket)) {}
  static UnixDatagram from_raw_fd(fd::RawFd fd, Location loc = {}) {
    return UnixDatagram(sys::unix::net::Socket::from_raw_fd(fd, loc));
  }
  UnixDatagram(UnixDatagram&&) = default;
  UnixDatagram& operator=(UnixDatagram&&) = default;

  // A failed connect leaves the socket open and usable.
  QUON_EXPORT io::Result<void> connect(path::Path path) const;
  QUON_EXPORT io::Result<void> connect_addr(const SocketAddr& addr) const;
  io::Result<UnixDatagram> try_clone() const {
    sys::unix::net::Socket copy = QUON_TRY(socket_.duplicate());
    return Ok(UnixDatagram(::std::move(copy)));
  }
  io::Result<SocketAddr> local_addr() const { return SocketAddr::local_of(as_fd()); }
  io::Result<SocketAddr> peer_addr() const { return SocketAddr::peer_of(as_fd()); }

  QUON_EXPORT io::Result<Received> recv_from(Slice<u8> buf) const;
  QUON_EXPORT io::Result<Received> peek_from(Slice<u8> buf) const;
  io::Result<usize> recv(Slice<u8> buf) const { return socket_.read(buf); }
  io::Result<usize> peek(Slice<u8> buf) const { return socket_.peek(buf); }
  QUON_EXPORT io::Result<usize> send_to(Slice<const u8> buf, path::Path path) const;
  io::Result<usize> send_to_addr(Slice<const u8> buf, const SocketAddr& addr) const {
    return socket_.send_to(buf, addr.as_ptr(), addr.len());
  }
  // To the connected peer; unconnected, the kernel's error.
  io::Result<usize> send(Slice<const u8> buf) const { return socket_.write(buf); }

  io::Result<void> set_read_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_RCVTIMEO); }
  io::Result<void> set_write_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return socket_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return socket_.timeout(SO_SNDTIMEO); }
  io::Result<void> set_nonblocking(bool on) const { return socket_.set_nonblocking(on); }
  io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<void> shutdown(std::net::Shutdown how) const { return socket_.shutdown(int(how)); }

  const sys::unix::net::Socket& as_inner() const { return socket_; }
  fd::RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  fd::RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  sys::unix::net::Socket socket_;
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
