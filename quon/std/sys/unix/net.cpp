/*
 * Wraps the socket system calls in `Socket`, which owns its descriptor and reports failures as
 * `io::Error`. Each socket carries `no_sigpipe_`, fixed where it is made and copied by
 * `duplicate`; the write methods use it to choose between sends with `MSG_NOSIGNAL` and plain
 * descriptor writes. Timeouts pass through `timeval`, where zero means none, so a zero duration is
 * refused on the way in.
 */
#include "quon/std/sys/unix/net.hpp"

#include <errno.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys_common/net.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sys::unix::net {

namespace {

namespace constants = io::error::constants;
using core::time::Duration;
using sys_common::net::getsockopt;
using sys_common::net::setsockopt;

// A longer buffer is not an error: the call transfers less and the returned count says how much.
usize clamp_len(usize n) { return n < fd::READ_LIMIT ? n : fd::READ_LIMIT; }

// The cast runs only on success, so a -1 never turns into a huge count.
io::Result<usize> count(ssize_t r) {
  return cvt(r).map([](ssize_t n) { return static_cast<usize>(n); });
}

io::Result<usize> recv_with_flags(const Socket& s, Slice<u8> buf, int flags) {
  return count(::recv(s.as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), flags));
}

}  // namespace

io::Result<Socket> Socket::make(const SocketAddr& addr, int type) {
  return new_raw(addr.is_ipv4() ? AF_INET : AF_INET6, type);
}

// `SOCK_CLOEXEC` goes in with the creating call, so no other thread can fork and exec between the
// two and pass the descriptor on.
io::Result<Socket> Socket::new_raw(int family, int type) {
  int raw = QUON_TRY(cvt(::socket(family, type | SOCK_CLOEXEC, 0)));
  return Ok(Socket(fd::FileDesc::from_raw_fd(raw), true));
}

io::Result<Socket::Pair> Socket::new_pair(int family, int type) {
  int fds[2];
  QUON_TRY(cvt(::socketpair(family, type | SOCK_CLOEXEC, 0, fds)));
  return Ok(Pair{Socket(fd::FileDesc::from_raw_fd(fds[0]), false),
                 Socket(fd::FileDesc::from_raw_fd(fds[1]), false)});
}

io::Result<void> Socket::connect(const sockaddr* addr, socklen_t len) const {
  // After an interrupted connect the kernel goes on connecting; a retry can
  // then find it done and report `EISCONN`, which is the success.
  for (bool retry = false;; retry = true) {
    if (::connect(as_raw_fd(), addr, len) == 0) return Ok();
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EISCONN && retry) return Ok();
    return Err(io::Error::from_raw_os_error(e));
  }
}

// Starts the connect in non-blocking mode, then polls until the socket is ready or the time is up.
// The socket is back in blocking mode before the wait begins, whatever mode it had before. A
// connect that finishes at once succeeds even with a zero timeout.
io::Result<void> Socket::connect_timeout(const SocketAddr& addr, Duration timeout) const {
  QUON_TRY(set_nonblocking(true));
  const sys_common::net::SocketAddrCRepr c = sys_common::net::socket_addr_to_c(addr);
  const int r = ::connect(as_raw_fd(), c.as_ptr(), c.len);
  // Saved at once, since the ioctl below may overwrite `errno`.
  const int e = errno;
  QUON_TRY(set_nonblocking(false));
  if (r == 0) return Ok();
  if (e != EINPROGRESS) return Err(io::Error::from_raw_os_error(e));
  if (timeout.is_zero()) return Err(io::Error::from_static_message(constants::ZERO_TIMEOUT));

  const std::time::Instant start = std::time::Instant::now();
  for (;;) {
    const Duration elapsed = start.elapsed();
    if (elapsed >= timeout)
      return Err(io::Error::from_static_message(constants::CONNECT_TIMED_OUT));
    const Duration left = timeout - elapsed;
    u64 ms;
    // With 1.5 s left this gives 1 * 1000 + 500 = 1500 ms; an overflow saturates.
    if (__builtin_mul_overflow(left.as_secs(), u64(1000), &ms) ||
        __builtin_add_overflow(ms, u64(left.subsec_nanos() / 1'000'000), &ms)) {
      ms = UINT64_MAX;
    }
    // Less than 1 ms left truncates to 0, which would make `poll` return at once and this loop
    // spin.
    if (ms == 0) ms = 1;
    const int wait = ms > u64(INT_MAX) ? INT_MAX : int(ms);
    pollfd p{as_raw_fd(), POLLOUT, 0};
    const int n = ::poll(&p, 1, wait);
    if (n == -1) {
      if (errno == EINTR) continue;
      return Err(io::Error::last_os_error());
    }
    // Only this slice of the wait ran out, perhaps one cut to `INT_MAX`; the check at the top
    // decides whether the whole timeout has.
    if (n == 0) continue;
    if (p.revents & POLLHUP) {
      Option<io::Error> pending = QUON_TRY(take_error());
      if (pending.is_some()) return Err(::std::move(pending).unwrap_unchecked());
      return Err(io::Error::from_static_message(constants::NO_ERROR_AFTER_POLLHUP));
    }
    return Ok();
  }
}

io::Result<Socket> Socket::accept(sockaddr* addr, socklen_t* len) const {
  int raw = QUON_TRY(cvt_r([&] { return ::accept4(as_raw_fd(), addr, len, SOCK_CLOEXEC); }));
  return Ok(Socket(fd::FileDesc::from_raw_fd(raw), true));
}

// The copy keeps the flag, so a duplicated end of a pair goes on using plain writes.
io::Result<Socket> Socket::duplicate() const {
  fd::FileDesc copy = QUON_TRY(fd_.duplicate());
  return Ok(Socket(::std::move(copy), no_sigpipe_));
}

io::Result<usize> Socket::read(Slice<u8> buf) const { return recv_with_flags(*this, buf, 0); }
io::Result<usize> Socket::peek(Slice<u8> buf) const {
  return recv_with_flags(*this, buf, MSG_PEEK);
}

io::Result<RecvFrom> Socket::recv_from(Slice<u8> buf, int flags) const {
  RecvFrom r;
  __builtin_memset(&r.addr, 0, sizeof r.addr);
  // In: the room for the address. Out: the length the kernel reports.
  r.len = sizeof r.addr;
  r.count = QUON_TRY(count(::recvfrom(as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), flags,
                                      reinterpret_cast<sockaddr*>(&r.addr), &r.len)));
  return Ok(r);
}

// With `MSG_NOSIGNAL`, writing to a closed connection returns `EPIPE` instead of raising
// `SIGPIPE`.
io::Result<usize> Socket::write(Slice<const u8> buf) const {
  if (!no_sigpipe_) return fd::write(as_fd(), buf);
  return count(::send(as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), MSG_NOSIGNAL));
}

io::Result<usize> Socket::write_vectored(Slice<const io::IoSlice> bufs) const {
  if (!no_sigpipe_) return fd::write_vectored(as_fd(), bufs);
  msghdr m{};
  m.msg_iov = const_cast<iovec*>(reinterpret_cast<const iovec*>(bufs.as_ptr()));
  // More buffers than the limit would fail the whole call; the excess is left for the caller to
  // send again.
  m.msg_iovlen = bufs.len() < io::MAX_IOV ? bufs.len() : io::MAX_IOV;
  return count(::sendmsg(as_raw_fd(), &m, MSG_NOSIGNAL));
}

io::Result<usize> Socket::send_to(Slice<const u8> buf, const sockaddr* addr, socklen_t len) const {
  const int flags = no_sigpipe_ ? MSG_NOSIGNAL : 0;
  return count(::sendto(as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), flags, addr, len));
}

// Saturates the seconds and drops anything below a microsecond. A timeout of 500 ns would become
// zero, which means no timeout, so it is raised to 1 µs.
timeval timeout_to_timeval(Duration timeout) {
  timeval t;
  t.tv_sec = timeout.as_secs() > u64(INT64_MAX) ? INT64_MAX : i64(timeout.as_secs());
  t.tv_usec = suseconds_t(timeout.subsec_micros());
  if (t.tv_sec == 0 && t.tv_usec == 0) t.tv_usec = 1;
  return t;
}

// `None` leaves the zero `timeval`, which turns the timeout off.
io::Result<void> Socket::set_timeout(Option<Duration> timeout, int kind) const {
  timeval t{0, 0};
  if (timeout.is_some()) {
    if (timeout.unwrap_unchecked().is_zero())
      return Err(io::Error::from_static_message(constants::ZERO_TIMEOUT));
    t = timeout_to_timeval(timeout.unwrap_unchecked());
  }
  return setsockopt(as_fd(), SOL_SOCKET, kind, t);
}

io::Result<Option<Duration>> Socket::timeout(int kind) const {
  const timeval t = QUON_TRY(getsockopt<timeval>(as_fd(), SOL_SOCKET, kind));
  if (t.tv_sec == 0 && t.tv_usec == 0) return Ok(Option<Duration>(None));
  // At most 999,999 * 1000 nanoseconds, which fits in a `u32`.
  return Ok(Option<Duration>(Some(Duration::make(u64(t.tv_sec), u32(t.tv_usec) * 1000))));
}

// `None` switches lingering off. Only whole seconds are passed on: 2.7 s is set as 2.
io::Result<void> Socket::set_linger(Option<Duration> linger) const {
  ::linger l{0, 0};
  if (linger.is_some()) {
    const u64 secs = linger.unwrap_unchecked().as_secs();
    // Truncating would turn a long linger into a short one, or a reset.
    l = {1, secs > u64(INT_MAX) ? INT_MAX : int(secs)};
  }
  return setsockopt(as_fd(), SOL_SOCKET, SO_LINGER, l);
}

io::Result<Option<Duration>> Socket::linger() const {
  const ::linger l = QUON_TRY(getsockopt<::linger>(as_fd(), SOL_SOCKET, SO_LINGER));
  if (l.l_onoff == 0) return Ok(Option<Duration>(None));
  // Through `u32` first, so a negative value is not sign-extended to 64 bits.
  return Ok(Option<Duration>(Some(Duration::from_secs(u64(u32(l.l_linger))))));
}

io::Result<void> Socket::set_nodelay(bool on) const {
  return setsockopt<int>(as_fd(), IPPROTO_TCP, TCP_NODELAY, on);
}

io::Result<bool> Socket::nodelay() const {
  return sys_common::net::getsockopt_bool(as_fd(), IPPROTO_TCP, TCP_NODELAY);
}

// One ioctl sets the mode, where `fcntl` would need a read and a write of the flags.
io::Result<void> Socket::set_nonblocking(bool on) const {
  int value = on;
  QUON_TRY(cvt(::ioctl(as_raw_fd(), FIONBIO, &value)));
  return Ok();
}

// Reading `SO_ERROR` also clears it, so an error is handed out once.
io::Result<Option<io::Error>> Socket::take_error() const {
  const int e = QUON_TRY(getsockopt<int>(as_fd(), SOL_SOCKET, SO_ERROR));
  if (e == 0) return Ok(Option<io::Error>(None));
  return Ok(Option<io::Error>(Some(io::Error::from_raw_os_error(e))));
}

// Acts on the connection itself, so duplicates of this socket are shut down too.
io::Result<void> Socket::shutdown(int how) const {
  QUON_TRY(cvt(::shutdown(as_raw_fd(), how)));
  return Ok();
}

}  // namespace quon::std::sys::unix::net
