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

class TcpStream : public sys::unix::net::StreamSocket<TcpStream> {
 public:
  // Each address in turn; the first that accepts, else the last error.
  QUON_EXPORT static io::Result<TcpStream> connect(const ToSocketAddrs& addrs);
  // One address, waiting at most `timeout`. The socket is left blocking.
  QUON_EXPORT static io::Result<TcpStream> connect_timeout(const SocketAddr& addr,
                                                           Duration timeout);
  using StreamSocket::StreamSocket;

  QUON_EXPORT io::Result<SocketAddr> peer_addr() const;
  QUON_EXPORT io::Result<SocketAddr> local_addr() const;
  io::Result<void> set_linger(Option<Duration> linger) const { return socket_.set_linger(linger); }
  io::Result<Option<Duration>> linger() const { return socket_.linger(); }
  io::Result<void> set_nodelay(bool on) const { return socket_.set_nodelay(on); }
  io::Result<bool> nodelay() const { return socket_.nodelay(); }
  QUON_EXPORT io::Result<void> set_ttl(u32 ttl) const;
  QUON_EXPORT io::Result<u32> ttl() const;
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

class TcpListener : public sys::unix::net::SocketOwner<TcpListener> {
 public:
  // Address reuse on, so a port in TIME_WAIT binds; backlog 128.
  QUON_EXPORT static io::Result<TcpListener> bind(const ToSocketAddrs& addrs);
  using SocketOwner::SocketOwner;

  QUON_EXPORT io::Result<SocketAddr> local_addr() const;
  // Retried on interruption. The new stream is blocking whatever the
  // listener's mode.
  QUON_EXPORT io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(*this); }
  IntoIncoming into_incoming() &&;
  QUON_EXPORT io::Result<void> set_ttl(u32 ttl) const;
  QUON_EXPORT io::Result<u32> ttl() const;
  QUON_EXPORT io::Result<void> set_only_v6(bool only) const;
  QUON_EXPORT io::Result<bool> only_v6() const;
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
