/*
 * Turns the C library's socket address records, status codes and resolver lists into this
 * library's results. The name queries and the resolver's iterator both end in sockaddr_to_addr,
 * which picks the IP type by the family field. A lookup hands the list getaddrinfo allocates to a
 * LookupHost, which next() walks forward once and the destructor frees. Socket calls report
 * through errno by way of cvt, resolver calls through their own return codes by way of cvt_gai.
 */
#include "quon/std/sys_common/net.hpp"

#include "quon/alloc/fmt.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::sys_common::net {

using std::net::SocketAddrV4;
using std::net::SocketAddrV6;
namespace constants = io::error::constants;

io::Result<SocketAddr> sockaddr_to_addr(const sockaddr_storage& storage, usize len, Location loc) {
  switch (storage.ss_family) {
    case AF_INET:
      // Bytes past `len` may never have been written, so a short record panics instead of being
      // decoded: for IPv4, 15 panics and 16 passes.
      if (len < sizeof(sockaddr_in))
        core::panicking::assertion::failed<"len as usize >= mem::size_of::<c::sockaddr_in>()">(loc);
      return Ok(SocketAddr(SocketAddrV4::from_c(reinterpret_cast<const sockaddr_in&>(storage))));
    case AF_INET6:
      if (len < sizeof(sockaddr_in6))
        core::panicking::assertion::failed<"len as usize >= mem::size_of::<c::sockaddr_in6>()">(
            loc);
      return Ok(SocketAddr(SocketAddrV6::from_c(reinterpret_cast<const sockaddr_in6&>(storage))));
    default: return Err(io::Error::from_static_message(constants::INVALID_ADDRESS_FAMILY));
  }
}

namespace {
template <class F>
io::Result<SocketAddr> name_of(os::fd::BorrowedFd fd, F&& call) {
  sockaddr_storage storage{};
  // In and out: the capacity goes in, the address's real size comes back and is what
  // sockaddr_to_addr checks.
  socklen_t len = sizeof storage;
  QUON_TRY(sys::unix::cvt(call(fd.as_raw_fd(), reinterpret_cast<sockaddr*>(&storage), &len)));
  return sockaddr_to_addr(storage, len);
}
}  // namespace

io::Result<SocketAddr> local_addr(os::fd::BorrowedFd fd) { return name_of(fd, ::getsockname); }
io::Result<SocketAddr> peer_addr(os::fd::BorrowedFd fd) { return name_of(fd, ::getpeername); }

io::Result<void> setsockopt_raw(os::fd::BorrowedFd fd, int level, int name, const void* value,
                                socklen_t len) {
  QUON_TRY(sys::unix::cvt(::setsockopt(fd.as_raw_fd(), level, name, value, len)));
  return Ok();
}

io::Result<void> getsockopt_raw(os::fd::BorrowedFd fd, int level, int name, void* value,
                                socklen_t len) {
  QUON_TRY(sys::unix::cvt(::getsockopt(fd.as_raw_fd(), level, name, value, &len)));
  return Ok();
}

core::fmt::Result fmt_socket(Str name, os::fd::BorrowedFd fd, bool with_peer,
                             core::fmt::Formatter& f) {
  core::fmt::builders::DebugStruct d = f.debug_struct(name);
  io::Result<SocketAddr> local = local_addr(fd);
  if (local.is_ok()) d.field("addr", local.unwrap_unchecked());
  if (with_peer) {
    // Being unconnected is an ordinary state, so a failed query does not fail the formatting.
    io::Result<SocketAddr> peer = peer_addr(fd);
    if (peer.is_ok()) d.field("peer", peer.unwrap_unchecked());
  }
  const os::fd::RawFd raw = fd.as_raw_fd();
  d.field("fd", raw);
  return d.finish();
}

io::Result<void> cvt_gai(int code) {
  if (code == 0) return Ok();
  // Read at once, before another library call can overwrite errno.
  if (code == EAI_SYSTEM) return Err(io::Error::last_os_error());
  Str detail = core::ffi::CStr::from_ptr(::gai_strerror(code)).to_str().unwrap();
  return Err(
      io::Error::make(io::ErrorKind::Uncategorized,
                      alloc::fmt::format("failed to lookup address information: {}"_f, detail)));
}

io::Result<LookupHost> LookupHost::lookup(Str host, u16 port) {
  return sys::common::small_c_string::run_with_cstr(
      host.as_bytes(), [&](core::ffi::CStr c) -> io::Result<LookupHost> {
        addrinfo hints{};
        // The zeroed family accepts IPv4 and IPv6; without a socket type the resolver may list one
        // address once per type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* head = nullptr;
        QUON_TRY(cvt_gai(::getaddrinfo(c.as_ptr(), nullptr, &hints, &head)));
        // The LookupHost owns the list from here. The service argument was null, so the port
        // travels beside the entries.
        return Ok(LookupHost(head, port));
      });
}

io::Result<HostPort> split_host_port(Str text) {
  // Searching from the right keeps an IPv6 host's own colons: "::1:80" splits at index 3 into
  // "::1" and 80.
  Option<usize> colon = text.rfind(Str(":"));
  if (colon.is_none())
    return Err(io::Error::from_static_message(constants::INVALID_SOCKET_ADDRESS));
  const usize at = colon.unwrap_unchecked();
  auto port = core::num::parse<u16>(text.slice_from(at + 1));
  if (port.is_err()) return Err(io::Error::from_static_message(constants::INVALID_PORT));
  return Ok(HostPort{text.slice_to(at), port.unwrap_unchecked()});
}

io::Result<LookupHost> LookupHost::lookup(Str host_and_port) {
  const HostPort hp = QUON_TRY(split_host_port(host_and_port));
  return lookup(hp.host, hp.port);
}

Option<SocketAddr> LookupHost::next() {
  while (cur_ != nullptr) {
    const addrinfo* node = cur_;
    // Advance before converting, so a skipped entry is not met again.
    cur_ = cur_->ai_next;
    sockaddr_storage storage{};
    // An entry may be shorter than the zeroed record it is copied into; the clamp keeps the copy
    // inside that record.
    const usize len = node->ai_addrlen < sizeof storage ? node->ai_addrlen : sizeof storage;
    __builtin_memcpy(&storage, node->ai_addr, len);
    io::Result<SocketAddr> a = sockaddr_to_addr(storage, len);
    if (a.is_ok()) return Some(a.unwrap_unchecked());
  }
  return None;
}

}  // namespace quon::std::sys_common::net
