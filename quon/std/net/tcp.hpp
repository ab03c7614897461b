// TCP: `TcpStream` (a connection, an `io::Read` and `io::Write`) and
// `TcpListener` (accepts connections).
//
//     TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
//     SocketAddr at = l.local_addr().unwrap();
//     TcpStream c = TcpStream::connect(at).unwrap();
//     auto [s, peer] = l.accept().unwrap();
//     io::Result<void> sent = c.write_all(Str("hi").as_bytes());
//     for (io::Result<TcpStream>& next : l.incoming()) use(next);   // never ends
//
// Reads and writes also work on a `const` stream, so one stream can be
// shared between threads; the kernel orders the calls.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/net/shutdown.hpp"
#include "quon/std/net/to_socket_addrs.hpp"
#include "quon/std/sys/unix/net.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::net {

using core::time::Duration;

class TcpStream : public io::Read, public io::Write {
 public:
  // Each address in turn; the first that accepts, else the last error.
  QUON_EXPORT static io::Result<TcpStream> connect(const ToSocketAddrs& addrs);
  // One address, waiting at most `timeout`. The socket is left blocking.
  QUON_EXPORT static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout);
  explicit TcpStream(sys::unix::net::Socket socket) : socket_(::std::move(socket)) {}
  static TcpStream from_raw_fd(os::fd::RawFd fd, Location loc = {}) {
    return TcpStream(sys::unix::net::Socket::from_raw_fd(fd, loc));
  }
  TcpStream(TcpStream&&) = default;
  TcpStream& operator=(TcpStream&&) = default;

  QUON_EXPORT io::Result<SocketAddr> peer_addr() const;
  QUON_EXPORT io::Result<SocketAddr> local_addr() const;
  io::Result<void> shutdown(Shutdown how) const { return socket_.shutdown(int(how)); }
  io::Result<TcpStream> try_clone() const {
    sys::unix::net::Socket copy = QUON_TRY(socket_.duplicate());
    return Ok(TcpStream(::std::move(copy)));
  }

  io::Result<void> set_read_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_RCVTIMEO); }
  io::Result<void> set_write_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return socket_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return socket_.timeout(SO_SNDTIMEO); }
  io::Result<usize> peek(Slice<u8> buf) const { return socket_.peek(buf); }
  io::Result<void> set_linger(Option<Duration> linger) const { return socket_.set_linger(linger); }
  io::Result<Option<Duration>> linger() const { return socket_.linger(); }
  io::Result<void> set_nodelay(bool on) const { return socket_.set_nodelay(on); }
  io::Result<bool> nodelay() const { return socket_.nodelay(); }
  QUON_EXPORT io::Result<void> set_ttl(u32 ttl) const;
  QUON_EXPORT io::Result<u32> ttl() const;
  io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<void> set_nonblocking(bool on) const { return socket_.set_nonblocking(on); }

  io::Result<usize> read(Slice<u8> buf) const { return socket_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return socket_.read_vectored(bufs); }
  io::Result<usize> write(Slice<const u8> buf) const { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return socket_.write_vectored(bufs); }

  io::Result<usize> read(Slice<u8> buf) override { return socket_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override { return socket_.read_vectored(bufs); }
  bool is_read_vectored() const override { return true; }
  io::Result<usize> write(Slice<const u8> buf) override { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override { return socket_.write_vectored(bufs); }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }

  const sys::unix::net::Socket& as_inner() const { return socket_; }
  os::fd::RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  os::fd::RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  sys::unix::net::Socket socket_;
};

class TcpListener;
class IntoIncoming;

struct Accepted {
  TcpStream stream;
  SocketAddr addr;
};

// Accepts for every item and never ends; items are streams or errors.
class Incoming : public core::iter::RangeFor<Incoming, io::Result<TcpStream>> {
 public:
  explicit Incoming(const TcpListener& listener) : listener_(&listener) {}
  Option<io::Result<TcpStream>> next();
  const TcpListener& listener() const { return *listener_; }

 private:
  const TcpListener* listener_;
};

class TcpListener {
 public:
  // Address reuse on, so a port in TIME_WAIT binds; backlog 128.
  QUON_EXPORT static io::Result<TcpListener> bind(const ToSocketAddrs& addrs);
  explicit TcpListener(sys::unix::net::Socket socket) : socket_(::std::move(socket)) {}
  static TcpListener from_raw_fd(os::fd::RawFd fd, Location loc = {}) {
    return TcpListener(sys::unix::net::Socket::from_raw_fd(fd, loc));
  }
  TcpListener(TcpListener&&) = default;
  TcpListener& operator=(TcpListener&&) = default;

  QUON_EXPORT io::Result<SocketAddr> local_addr() const;
  io::Result<TcpListener> try_clone() const {
    sys::unix::net::Socket copy = QUON_TRY(socket_.duplicate());
    return Ok(TcpListener(::std::move(copy)));
  }
  // Retried on interruption. The new stream is blocking whatever the
  // listener's mode.
  QUON_EXPORT io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(*this); }
  IntoIncoming into_incoming() &&;
  QUON_EXPORT io::Result<void> set_ttl(u32 ttl) const;
  QUON_EXPORT io::Result<u32> ttl() const;
  QUON_EXPORT io::Result<void> set_only_v6(bool only) const;
  QUON_EXPORT io::Result<bool> only_v6() const;
  io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<void> set_nonblocking(bool on) const { return socket_.set_nonblocking(on); }

  const sys::unix::net::Socket& as_inner() const { return socket_; }
  os::fd::RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  os::fd::RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  sys::unix::net::Socket socket_;
};

// `Incoming` that owns its listener.
class IntoIncoming : public core::iter::RangeFor<IntoIncoming, io::Result<TcpStream>> {
 public:
  explicit IntoIncoming(TcpListener listener) : listener_(::std::move(listener)) {}
  Option<io::Result<TcpStream>> next() { return Incoming(listener_).next(); }
  const TcpListener& listener() const { return listener_; }

 private:
  TcpListener listener_;
};

inline Option<io::Result<TcpStream>> Incoming::next() {
  io::Result<Accepted> a = listener_->accept();
  if (a.is_err()) return Some(io::Result<TcpStream>(Err(::std::move(a).unwrap_err_unchecked())));
  return Some(io::Result<TcpStream>(Ok(::std::move(a).unwrap_unchecked().stream)));
}

inline IntoIncoming TcpListener::into_incoming() && { return IntoIncoming(::std::move(*this)); }

QUON_EXPORT core::fmt::Result fmt_tcp_stream(const TcpStream& s, core::fmt::Formatter& f);
QUON_EXPORT core::fmt::Result fmt_tcp_listener(const TcpListener& l, core::fmt::Formatter& f);

}  // namespace quon::std::net

namespace quon::core::fmt {
// "TcpStream { addr: 127.0.0.1:5000, peer: 127.0.0.1:6000, fd: 3 }", an
// address left out when it cannot be read.
template <>
struct Debug<::quon::std::net::TcpStream> {
  static Result fmt(const ::quon::std::net::TcpStream& s, Formatter& f) {
    return ::quon::std::net::fmt_tcp_stream(s, f);
  }
};
template <>
struct Debug<::quon::std::net::TcpListener> {
  static Result fmt(const ::quon::std::net::TcpListener& l, Formatter& f) {
    return ::quon::std::net::fmt_tcp_listener(l, f);
  }
};
template <>
struct Debug<::quon::std::net::Incoming> {
  static Result fmt(const ::quon::std::net::Incoming& i, Formatter& f) {
    return f.debug_struct_field1_finish("Incoming", "listener", i.listener());
  }
};
template <>
struct Debug<::quon::std::net::IntoIncoming> {
  static Result fmt(const ::quon::std::net::IntoIncoming& i, Formatter& f) {
    return f.debug_struct_field1_finish("IntoIncoming", "listener", i.listener());
  }
};
// As the pair it stands for: "(first, second)".
template <>
struct Debug<::quon::std::net::Accepted> {
  static Result fmt(const ::quon::std::net::Accepted& p, Formatter& f) {
    return f.debug_tuple_field2_finish("", p.stream, p.addr);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
