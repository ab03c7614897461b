// `Socket`: one socket descriptor, the platform half of every TCP, UDP and
// local-domain socket.
//
//     #include "quon/std/sys_common/net.hpp"
//     std::net::SocketAddr addr = std::net::SocketAddr::make(std::net::Ipv4Addr::LOCALHOST, 8080);
//     Socket s = QUON_TRY(Socket::make(addr, SOCK_STREAM));
//     sys_common::net::SocketAddrCRepr c = sys_common::net::socket_addr_to_c(addr);
//     QUON_TRY(s.connect(c.as_ptr(), c.len));
//     usize n = QUON_TRY(s.write(Str("hi").as_bytes()));    // never raises SIGPIPE
//
// Descriptors are close-on-exec from creation. Sockets made by `make` and
// `new_raw` (and their clones) write with `MSG_NOSIGNAL`, so a closed peer
// gives `BrokenPipe`; the ends of `new_pair` write plainly and follow the
// process's SIGPIPE disposition. Lengths are clamped as descriptor reads
// and writes are; only `connect`, `accept` and the wait of
// `connect_timeout` retry `EINTR`.
//
// `SocketOwner`, `DataSocket` and `StreamSocket` give the public socket
// types the members they all forward to their `Socket`.
#pragma once

#include <sys/socket.h>

#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/net/shutdown.hpp"
#include "quon/std/net/socket_addr.hpp"
#include "quon/std/sys/unix/fd.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::net {

using std::net::SocketAddr;

// Kernel readings of a sender or peer: the count and the raw address.
struct RecvFrom {
  usize count;
  sockaddr_storage addr;
  socklen_t len;
};

class Socket {
 public:
  struct Pair;

  // A socket of the address's family.
  QUON_EXPORT static io::Result<Socket> make(const SocketAddr& addr, int type);
  QUON_EXPORT static io::Result<Socket> new_raw(int family, int type);
  QUON_EXPORT static io::Result<Pair> new_pair(int family, int type);
  // Takes ownership of `fd`; writes suppress SIGPIPE. Panics on -1.
  static Socket from_raw_fd(fd::RawFd raw, Location loc = {}) {
    return Socket(fd::FileDesc::from_raw_fd(raw, loc), true);
  }

  Socket(Socket&&) = default;
  Socket& operator=(Socket&&) = default;

  // `connect`, retried on interruption; a retry that finds the socket
  // connected succeeds.
  QUON_EXPORT io::Result<void> connect(const sockaddr* addr, socklen_t len) const;
  QUON_EXPORT io::Result<void> connect_timeout(const SocketAddr& addr,
                                               core::time::Duration timeout) const;
  // `addr`/`len` receive the peer's address.
  QUON_EXPORT io::Result<Socket> accept(sockaddr* addr, socklen_t* len) const;
  QUON_EXPORT io::Result<Socket> duplicate() const;

  QUON_EXPORT io::Result<usize> read(Slice<u8> buf) const;
  QUON_EXPORT io::Result<usize> peek(Slice<u8> buf) const;
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const {
    return fd::read_vectored(as_fd(), bufs);
  }
  QUON_EXPORT io::Result<RecvFrom> recv_from(Slice<u8> buf, int flags) const;
  QUON_EXPORT io::Result<usize> write(Slice<const u8> buf) const;
  QUON_EXPORT io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const;
  QUON_EXPORT io::Result<usize> send_to(Slice<const u8> buf, const sockaddr* addr,
                                        socklen_t len) const;

  // `SO_RCVTIMEO` or `SO_SNDTIMEO`. A zero duration fails with "cannot set
  // a 0 duration timeout"; under 1 us is stored as 1 us.
  QUON_EXPORT io::Result<void> set_timeout(Option<core::time::Duration> timeout, int kind) const;
  QUON_EXPORT io::Result<Option<core::time::Duration>> timeout(int kind) const;
  // Whole seconds, saturated at the largest the kernel takes.
  QUON_EXPORT io::Result<void> set_linger(Option<core::time::Duration> linger) const;
  QUON_EXPORT io::Result<Option<core::time::Duration>> linger() const;
  QUON_EXPORT io::Result<void> set_nodelay(bool on) const;
  QUON_EXPORT io::Result<bool> nodelay() const;
  QUON_EXPORT io::Result<void> set_nonblocking(bool on) const;
  QUON_EXPORT io::Result<Option<io::Error>> take_error() const;
  // `SHUT_RD`, `SHUT_WR` or `SHUT_RDWR`.
  QUON_EXPORT io::Result<void> shutdown(int how) const;

  fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  const fd::FileDesc& as_inner() const { return fd_; }
  fd::RawFd into_raw_fd() && { return ::std::move(fd_).into_raw_fd(); }

 private:
  Socket(fd::FileDesc fd, bool no_sigpipe) : fd_(::std::move(fd)), no_sigpipe_(no_sigpipe) {}
  fd::FileDesc fd_;
  bool no_sigpipe_;
};

struct Socket::Pair {
  Socket first, second;
};

// What every public socket type forwards to the `Socket` it owns. `Self`
// is the type itself, made from a `Socket`.
template <class Self>
class SocketOwner {
 public:
  explicit SocketOwner(Socket socket) : socket_(::std::move(socket)) {}
  // Takes ownership of `fd`. Panics on -1.
  static Self from_raw_fd(fd::RawFd fd, Location loc = {}) {
    return Self(Socket::from_raw_fd(fd, loc));
  }

  io::Result<Self> try_clone() const {
    Socket copy = QUON_TRY(socket_.duplicate());
    return Ok(Self(::std::move(copy)));
  }
  io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<void> set_nonblocking(bool on) const { return socket_.set_nonblocking(on); }

  const Socket& as_inner() const { return socket_; }
  fd::RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  fd::RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 protected:
  Socket socket_;
};

// ... and, for the types that carry data, time-outs and peeking.
template <class Self>
class DataSocket : public SocketOwner<Self> {
 public:
  using Duration = core::time::Duration;
  using SocketOwner<Self>::SocketOwner;

  io::Result<void> set_read_timeout(Option<Duration> t) const {
    return this->socket_.set_timeout(t, SO_RCVTIMEO);
  }
  io::Result<void> set_write_timeout(Option<Duration> t) const {
    return this->socket_.set_timeout(t, SO_SNDTIMEO);
  }
  io::Result<Option<Duration>> read_timeout() const { return this->socket_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return this->socket_.timeout(SO_SNDTIMEO); }
  io::Result<usize> peek(Slice<u8> buf) const { return this->socket_.peek(buf); }
};

// ... and, for connected streams, shutting down, reading and writing, also
// through a `const` object so that one stream serves several threads.
template <class Self>
class StreamSocket : public DataSocket<Self>, public io::Read, public io::Write {
 public:
  using DataSocket<Self>::DataSocket;

  io::Result<void> shutdown(std::net::Shutdown how) const {
    return this->socket_.shutdown(int(how));
  }

  io::Result<usize> read(Slice<u8> buf) const { return this->socket_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const {
    return this->socket_.read_vectored(bufs);
  }
  io::Result<usize> write(Slice<const u8> buf) const { return this->socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const {
    return this->socket_.write_vectored(bufs);
  }

  io::Result<usize> read(Slice<u8> buf) override { return this->socket_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return this->socket_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<usize> write(Slice<const u8> buf) override { return this->socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return this->socket_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }
};

// `timeval` of a timeout to set: the rounding `set_timeout` applies.
QUON_EXPORT timeval timeout_to_timeval(core::time::Duration timeout);

}  // namespace quon::std::sys::unix::net

#pragma pop_macro("unix")
