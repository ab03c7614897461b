// `UnixListener`: accepts local-domain stream connections on a path.
//
//     UnixListener l = UnixListener::bind("/tmp/app.sock").unwrap();
//     auto [stream, peer] = l.accept().unwrap();
//     for (io::Result<UnixStream>& s : l.incoming()) use(s);   // never ends
//
// The socket file is made by `bind` and never removed: a file already at
// the path makes `bind` fail, also after its listener is gone.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/os/unix/net/stream.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::os::unix::net {

struct Accepted {
  UnixStream stream;
  SocketAddr addr;
};

class UnixListener;

// The bounds of an iterator's remaining length.
struct SizeHint {
  usize lower;
  Option<usize> upper;
};

// Accepts for every item and never ends; the peer address is dropped.
class Incoming : public core::iter::RangeFor<Incoming, io::Result<UnixStream>> {
 public:
  explicit Incoming(const UnixListener& listener) : listener_(&listener) {}
  Option<io::Result<UnixStream>> next();
  SizeHint size_hint() const { return {usize(-1), None}; }
  const UnixListener& listener() const { return *listener_; }

 private:
  const UnixListener* listener_;
};

class UnixListener : public sys::unix::net::SocketOwner<UnixListener> {
 public:
  // Backlog 128; no address reuse.
  QUON_EXPORT static io::Result<UnixListener> bind(path::Path path);
  // The unnamed address is refused: binding it would pick an abstract name.
  QUON_EXPORT static io::Result<UnixListener> bind_addr(const SocketAddr& addr);
  using SocketOwner::SocketOwner;

  // Retried on interruption. A peer that is not a local-domain socket fails
  // with "file descriptor did not correspond to a Unix socket".
  QUON_EXPORT io::Result<Accepted> accept() const;
  io::Result<SocketAddr> local_addr() const { return SocketAddr::local_of(as_fd()); }
  Incoming incoming() const { return Incoming(*this); }
};

inline Option<io::Result<UnixStream>> Incoming::next() {
  io::Result<Accepted> a = listener_->accept();
  if (a.is_err()) return Some(io::Result<UnixStream>(Err(::std::move(a).unwrap_err_unchecked())));
  return Some(io::Result<UnixStream>(Ok(::std::move(a).unwrap_unchecked().stream)));
}

}  // namespace quon::std::os::unix::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::os::unix::net::UnixListener> {
  static Result fmt(const ::quon::std::os::unix::net::UnixListener& l, Formatter& f) {
    return ::quon::std::os::unix::net::fmt_unix_socket("UnixListener", l.as_inner(), false, f);
  }
};
template <>
struct Debug<::quon::std::os::unix::net::Incoming> {
  static Result fmt(const ::quon::std::os::unix::net::Incoming& i, Formatter& f) {
    return f.debug_struct_field1_finish("Incoming", "listener", i.listener());
  }
};
// As the pair it stands for: "(first, second)".
template <>
struct Debug<::quon::std::os::unix::net::Accepted> {
  static Result fmt(const ::quon::std::os::unix::net::Accepted& p, Formatter& f) {
    return f.debug_tuple_field2_finish("", p.stream, p.addr);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
