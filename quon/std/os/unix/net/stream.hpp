// `UnixStream`: a connected local-domain stream socket, an `io::Read` and
// `io::Write`; `UCred`, the peer's credentials.
//
//     UnixStream s = UnixStream::connect("/tmp/app.sock").unwrap();
//     io::Result<void> sent = s.write_all(Str("hi").as_bytes());
//     UCred who = s.peer_cred().unwrap();     // uid, gid, pid
//     UnixStream::Pair p = UnixStream::pair().unwrap();
//
// Streams from `connect` never raise SIGPIPE (a closed peer is
// `BrokenPipe`); the ends of `pair` follow the process's SIGPIPE
// disposition.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/net/shutdown.hpp"
#include "quon/std/os/unix/net/addr.hpp"
#include "quon/std/sys/unix/net.hpp"

#pragma push_macro("unix")
#undef unix

namespace quon::std::os::unix::net {

struct UCred {
  u32 uid;
  u32 gid;
  Option<i32> pid;
};

class UnixStream : public io::Read, public io::Write {
 public:
  using Duration = core::time::Duration;
  struct Pair;

  QUON_EXPORT static io::Result<UnixStream> connect(path::Path path);
  // One `connect`, not retried on interruption.
  QUON_EXPORT static io::Result<UnixStream> connect_addr(const SocketAddr& addr);
  QUON_EXPORT static io::Result<Pair> pair();
  explicit UnixStream(sys::unix::net::Socket socket) : socket_(::std::move(socket)) {}
  static UnixStream from_raw_fd(fd::RawFd fd, Location loc = {}) {
    return UnixStream(sys::unix::net::Socket::from_raw_fd(fd, loc));
  }
  UnixStream(UnixStream&&) = default;
  UnixStream& operator=(UnixStream&&) = default;

  io::Result<UnixStream> try_clone() const {
    sys::unix::net::Socket copy = QUON_TRY(socket_.duplicate());
    return Ok(UnixStream(::std::move(copy)));
  }
  io::Result<SocketAddr> local_addr() const { return SocketAddr::local_of(as_fd()); }
  io::Result<SocketAddr> peer_addr() const { return SocketAddr::peer_of(as_fd()); }
  QUON_EXPORT io::Result<UCred> peer_cred() const;
  io::Result<void> set_read_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_RCVTIMEO); }
  io::Result<void> set_write_timeout(Option<Duration> t) const { return socket_.set_timeout(t, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return socket_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return socket_.timeout(SO_SNDTIMEO); }
  io::Result<void> set_nonblocking(bool on) const { return socket_.set_nonblocking(on); }
  io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<void> shutdown(std::net::Shutdown how) const { return socket_.shutdown(int(how)); }
  io::Result<usize> peek(Slice<u8> buf) const { return socket_.peek(buf); }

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
  fd::RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  fd::RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  sys::unix::net::Socket socket_;
};

struct UnixStream::Pair {
  UnixStream first, second;
};

// Debug of a local-domain socket: struct `name` with "fd", then "local"
// and, when asked for, "peer", each left out when it cannot be read.
QUON_EXPORT core::fmt::Result fmt_unix_socket(Str name, const sys::unix::net::Socket& s, bool with_peer,
                                              core::fmt::Formatter& f);

}  // namespace quon::std::os::unix::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::os::unix::net::UnixStream> {
  static Result fmt(const ::quon::std::os::unix::net::UnixStream& s, Formatter& f) {
    return ::quon::std::os::unix::net::fmt_unix_socket("UnixStream", s.as_inner(), true, f);
  }
};
template <>
struct Debug<::quon::std::os::unix::net::UCred> {
  static Result fmt(const ::quon::std::os::unix::net::UCred& c, Formatter& f) {
    return f.debug_struct_field3_finish("UCred", "uid", c.uid, "gid", c.gid, "pid", c.pid);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
