// The socket layer's shared pieces: C address records, socket options,
// and name resolution over `getaddrinfo`.
//
//     #include <sys/socket.h>
//     LookupHost hosts = QUON_TRY(LookupHost::lookup("localhost", 80));
//     for (Option<SocketAddr> a = hosts.next(); a.is_some(); a = hosts.next()) use(a);   // port 0: the caller sets it
//     SocketAddrCRepr c = socket_addr_to_c(SocketAddr::make(std::net::Ipv4Addr::LOCALHOST, 80));
//     int fd = ::socket(AF_INET, SOCK_STREAM, 0);
//     ::connect(fd, c.as_ptr(), c.len);
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <utility>

#include "quon/config.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/net/socket_addr.hpp"
#include "quon/std/os/fd.hpp"

namespace quon::std::sys_common::net {

using std::net::SocketAddr;

// A `sockaddr_in` or `sockaddr_in6` with its length (16 or 28).
struct SocketAddrCRepr {
  union {
    sockaddr_in v4;
    sockaddr_in6 v6;
  };
  socklen_t len;
  const sockaddr* as_ptr() const { return reinterpret_cast<const sockaddr*>(&v4); }
};

inline SocketAddrCRepr socket_addr_to_c(const SocketAddr& a) {
  SocketAddrCRepr r;
  if (a.is_ipv4()) {
    r.v4 = a.as_v4().into_c();
    r.len = sizeof(sockaddr_in);
  } else {
    r.v6 = a.as_v6().into_c();
    r.len = sizeof(sockaddr_in6);
  }
  return r;
}

// The IP address in `storage`. A family other than IPv4 and IPv6 fails with
// "invalid argument"; a length too short for the family is a panic.
QUON_EXPORT io::Result<SocketAddr> sockaddr_to_addr(const sockaddr_storage& storage, usize len,
                                                    Location loc = {});

// `getsockname` and `getpeername` as IP addresses.
QUON_EXPORT io::Result<SocketAddr> local_addr(os::fd::BorrowedFd fd);
QUON_EXPORT io::Result<SocketAddr> peer_addr(os::fd::BorrowedFd fd);

// `getsockopt`/`setsockopt` of one plain value.
QUON_EXPORT io::Result<void> setsockopt_raw(os::fd::BorrowedFd fd, int level, int name,
                                            const void* value, socklen_t len);
QUON_EXPORT io::Result<void> getsockopt_raw(os::fd::BorrowedFd fd, int level, int name, void* value,
                                            socklen_t len);
template <class T>
io::Result<void> setsockopt(os::fd::BorrowedFd fd, int level, int name, T value) {
  return setsockopt_raw(fd, level, name, &value, sizeof(T));
}
template <class T>
io::Result<T> getsockopt(os::fd::BorrowedFd fd, int level, int name) {
  T value{};
  QUON_TRY(getsockopt_raw(fd, level, name, &value, sizeof(T)));
  return Ok(value);
}

// The option as a number or a flag (non-zero), passed as a C `int`.
inline io::Result<u32> getsockopt_u32(os::fd::BorrowedFd fd, int level, int name) {
  return getsockopt<int>(fd, level, name).map([](int v) { return u32(v); });
}
inline io::Result<bool> getsockopt_bool(os::fd::BorrowedFd fd, int level, int name) {
  return getsockopt<int>(fd, level, name).map([](int v) { return v != 0; });
}

// Debug of an IP socket: struct `name` with "addr" (left out when it
// cannot be read), "peer" likewise when asked for, then "fd".
QUON_EXPORT core::fmt::Result fmt_socket(Str name, os::fd::BorrowedFd fd, bool with_peer,
                                         core::fmt::Formatter& f);

// A `getaddrinfo` return code as a result: `EAI_SYSTEM` is `errno`, other
// codes "failed to lookup address information: " and the resolver's text.
QUON_EXPORT io::Result<void> cvt_gai(int code);

struct HostPort {
  Str host;
  u16 port;
};
// "host:port" split at the last ":": fails with "invalid socket address"
// without one, "invalid port value" when the rest is not a 16-bit number.
QUON_EXPORT io::Result<HostPort> split_host_port(Str text);

// The addresses a host name resolves to, in the resolver's order, each with
// port 0; `port()` is the one asked for. Frees the list when destroyed.
class LookupHost : public core::iter::RangeFor<LookupHost, SocketAddr> {
 public:
  QUON_EXPORT static io::Result<LookupHost> lookup(Str host, u16 port);
  // "host:port", split at the last ":".
  QUON_EXPORT static io::Result<LookupHost> lookup(Str host_and_port);

  LookupHost(LookupHost&& o)
      : head_(::std::exchange(o.head_, nullptr)), cur_(o.cur_), port_(o.port_) {}
  LookupHost& operator=(LookupHost&& o) {
    ::std::swap(head_, o.head_);
    cur_ = o.cur_;
    port_ = o.port_;
    return *this;
  }
  ~LookupHost() {
    if (head_ != nullptr) ::freeaddrinfo(head_);
  }

  u16 port() const { return port_; }
  // Entries of other families are skipped.
  QUON_EXPORT Option<SocketAddr> next();

 private:
  LookupHost(addrinfo* head, u16 port) : head_(head), cur_(head), port_(port) {}
  addrinfo* head_;
  addrinfo* cur_;
  u16 port_;
};

}  // namespace quon::std::sys_common::net
