/*
 * Checks UDP sockets by sending datagrams between sockets bound to loopback in one thread. Some
 * tests name the destination with every send, others connect both ends first and then use plain
 * send and recv. Receiving blocks until a datagram arrives, so tests that expect none switch to
 * non-blocking mode or set a read timeout. Options are set and then read back from the socket.
 */
#include "quon/std/net/udp.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/net.hpp"

using namespace quon::prelude;
using namespace quon::std::net;
namespace io = quon::std::io;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
Slice<const u8> bytes(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}
std::string got(const u8* b, usize n) { return std::string(reinterpret_cast<const char*>(b), n); }

// Port 0 lets the kernel choose, so two sockets bound to this same constant get different ports.
const SocketAddr LOOPBACK_ANY = SocketAddr::make(Ipv4Addr::LOCALHOST, 0);

TEST(UdpSocket, SendToRecvFromAndPeekFrom) {
  UdpSocket a = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  UdpSocket b = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  const SocketAddr at_b = b.local_addr().unwrap();
  EXPECT_EQ(a.send_to(bytes("ping"), at_b).unwrap(), 4u);
  u8 buf[16];
  // Peeking reports the sender but keeps the datagram queued, so the recv_from below must return
  // the same one.
  Received peeked = b.peek_from(Slice<u8>::from_raw_parts(buf, 16)).unwrap();
  EXPECT_EQ(peeked.addr, a.local_addr().unwrap());
  Received r = b.recv_from(Slice<u8>::from_raw_parts(buf, 16)).unwrap();
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(got(buf, r.count), "ping");
  EXPECT_EQ(r.addr, peeked.addr);
  // Host and port, resolved.
  EXPECT_EQ(a.send_to(bytes("x"), {Str("localhost"), at_b.port()}).unwrap(), 1u);
  EXPECT_EQ(b.recv_from(Slice<u8>::from_raw_parts(buf, 16)).unwrap().count, 1u);
}

TEST(UdpSocket, SendToUsesOnlyTheFirstAddress) {
  UdpSocket a = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  UdpSocket first = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  UdpSocket second = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  const SocketAddr both[] = {first.local_addr().unwrap(), second.local_addr().unwrap()};
  EXPECT_EQ(a.send_to(bytes("one"), Slice<const SocketAddr>::from_raw_parts(both, 2)).unwrap(), 3u);
  u8 buf[8];
  // This blocking receive proves that the datagram was delivered before the second socket is found
  // empty.
  EXPECT_EQ(first.recv(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 3u);
  ASSERT_TRUE(second.set_nonblocking(true).is_ok());
  EXPECT_EQ(second.recv(Slice<u8>::from_raw_parts(buf, 8)).unwrap_err().kind(),
            io::ErrorKind::WouldBlock);

  io::Error none = a.send_to(bytes("x"), Slice<const SocketAddr>()).unwrap_err();
  EXPECT_EQ(none.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(text(format("{}"_f, none)), "no addresses to send data to");
}

TEST(UdpSocket, ConnectedSendAndRecv) {
  UdpSocket a = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  UdpSocket b = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  // A socket that is not connected has no destination for a plain send.
  EXPECT_EQ(a.send(bytes("x")).unwrap_err().raw_os_error(), Option<i32>(Some(EDESTADDRREQ)));
  ASSERT_TRUE(a.connect(b.local_addr().unwrap()).is_ok());
  // Connecting this end as well limits it to datagrams coming from a.
  ASSERT_TRUE(b.connect(a.local_addr().unwrap()).is_ok());
  EXPECT_EQ(a.peer_addr().unwrap(), b.local_addr().unwrap());
  EXPECT_EQ(a.send(bytes("hello")).unwrap(), 5u);
  u8 buf[8];
  EXPECT_EQ(b.peek(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 5u);
  // The buffer holds 3 of the 5 bytes, so only "hel" is returned.
  EXPECT_EQ(b.recv(Slice<u8>::from_raw_parts(buf, 3)).unwrap(),
            3u);  // the rest of the datagram is dropped
  EXPECT_EQ(got(buf, 3), "hel");
  UdpSocket copy = b.try_clone().unwrap();
  EXPECT_EQ(copy.local_addr().unwrap(), b.local_addr().unwrap());
}

TEST(UdpSocket, BindingAPortTwiceFails) {
  UdpSocket a = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  // Unlike a TCP listener rebinding a port in TIME_WAIT, this port is still held by an open
  // socket.
  io::Error e = UdpSocket::bind(a.local_addr().unwrap()).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::AddrInUse);
}

TEST(UdpSocket, OptionsRoundTrip) {
  UdpSocket a = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  ASSERT_TRUE(a.set_broadcast(true).is_ok());
  EXPECT_TRUE(a.broadcast().unwrap());
  ASSERT_TRUE(a.set_ttl(3).is_ok());
  EXPECT_EQ(a.ttl().unwrap(), 3u);
  // The value differs from the TTL of 3 set above, so mixing up the two options would show.
  ASSERT_TRUE(a.set_multicast_ttl_v4(5).is_ok());
  EXPECT_EQ(a.multicast_ttl_v4().unwrap(), 5u);
  // Loopback of multicast is on by default, so turning it off shows that the call has an effect.
  ASSERT_TRUE(a.set_multicast_loop_v4(false).is_ok());
  EXPECT_FALSE(a.multicast_loop_v4().unwrap());
  EXPECT_TRUE(a.take_error().unwrap().is_none());
  // Without a timeout the receive below would wait forever, as nothing is sent to this socket.
  ASSERT_TRUE(a.set_read_timeout(Some(Duration::from_millis(5))).is_ok());
  u8 b;
  EXPECT_EQ(a.recv(Slice<u8>::from_raw_parts(&b, 1)).unwrap_err().kind(),
            io::ErrorKind::WouldBlock);

  // The IPv6 multicast option needs an IPv6 socket, so the IPv4 one above cannot be used.
  UdpSocket six = UdpSocket::bind(SocketAddr::make(Ipv6Addr::LOCALHOST, 0)).unwrap();
  ASSERT_TRUE(six.set_multicast_loop_v6(false).is_ok());
  EXPECT_FALSE(six.multicast_loop_v6().unwrap());
  // Memberships need a multicast group; a unicast one is refused by the kernel.
  EXPECT_EQ(a.join_multicast_v4(Ipv4Addr::LOCALHOST, Ipv4Addr::UNSPECIFIED).unwrap_err().kind(),
            io::ErrorKind::InvalidInput);
}

}  // namespace
