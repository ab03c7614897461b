// Addresses, their text and socket transfers never touch the heap.
#include <gtest/gtest.h>

// Before the allocator's header, which brings `std::alloc` into view.
#include "quon/prelude.hpp"
#include "quon/std/net.hpp"
#include "quon/std/os/unix/net.hpp"

#include "alloc/test_allocator.hpp"

using namespace quon::prelude;
using namespace quon::std::net;

namespace {

TEST(NetAllocations, NoneForAddressesTextOrTransfers) {
  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  // The connection is already queued by the time connect returns, so one thread can connect first
  // and accept afterwards.
  TcpStream s = std::move(l.accept().unwrap().stream);
  auto pair = quon::std::os::unix::net::UnixStream::pair().unwrap();
  const SocketAddrV6 longest(
      Ipv6Addr::make(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), 65535, 0,
      4294967295u);
  u8 b = 'x';
  Slice<u8> one = Slice<u8>::from_raw_parts(&b, 1);

  // Counting starts here, so heap use while setting up the sockets is left out.
  test_allocator::reset();
  DisplayBuffer<64> text;
  // The longest form takes 58 characters: 41 for the bracketed groups, 11 for the scope and 6 for
  // the port. Padding to 60 still fits the 64-byte buffer, and trim drops the two leading spaces
  // before parsing.
  ASSERT_TRUE(quon::core::fmt::write(text, format_args("{:>60}"_f, longest)).is_ok());
  ASSERT_TRUE(SocketAddr::parse_ascii(text.as_str().trim().as_bytes()).is_ok());
  SocketAddrs literal = ToSocketAddrs("[::1]:80").to_socket_addrs().unwrap();
  ASSERT_TRUE(literal.next().is_some());
  ASSERT_EQ(c.write(one).unwrap(), 1u);
  ASSERT_EQ(s.read(one).unwrap(), 1u);
  ASSERT_EQ(pair.first.write(one).unwrap(), 1u);
  ASSERT_EQ(pair.second.read(one).unwrap(), 1u);
  EXPECT_EQ(test_allocator::allocations, 0u);
}

}  // namespace
