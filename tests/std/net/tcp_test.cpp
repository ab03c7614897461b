/*
 * Exercises the TCP types against real sockets on the loopback interface, along with address
 * lookup, timeout conversion and the turning of a raw socket address into a SocketAddr. Many tests
 * start from connected(), which makes a listener, a client and the accepted server end in one
 * thread. Data then goes in at one end and is checked at the other, or an option is set and read
 * back from the kernel. Errors are compared by kind, and in places by message text as well. Ports
 * come from the kernel, so tests ask a socket for its address after binding.
 */
#include "quon/std/net/tcp.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../panics_caught.hpp"
#include "quon/prelude.hpp"
#include "quon/std/io/error/constants.hpp"
#include "quon/std/net.hpp"
#include "quon/std/sys_common/net.hpp"

using namespace quon::prelude;
using namespace quon::std::net;
namespace io = quon::std::io;
namespace common = quon::std::sys_common::net;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
template <class T>
std::string debug(const T& v) {
  return text(format("{:?}"_f, v));
}
std::string message(const io::Error& e) { return text(format("{}"_f, e)); }
// The length comes from strlen, so the terminating NUL is not part of the slice and text after an
// embedded NUL would be cut off.
Slice<const u8> bytes(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}
template <class T>
io::Error err_of(io::Result<T> r) {
  EXPECT_TRUE(r.is_err());
  return std::move(r).unwrap_err_unchecked();
}
bool cloexec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// Port 0 makes the kernel pick a free port, which keeps tests from colliding. The real port is
// known only from local_addr() after the bind.
const SocketAddr LOOPBACK_ANY = SocketAddr::make(Ipv4Addr::LOCALHOST, 0);

// The listener is kept with the two ends because tests still read its address or connect to it
// again.
struct Connected {
  TcpListener listener;
  TcpStream client;
  TcpStream server;
};
// Works without a second thread because the kernel completes the handshake into the listener's
// queue before accept is called. Comparing the accepted address with the client's own shows that
// the two ends belong together.
Connected connected() {
  TcpListener l = TcpListener::bind(LOOPBACK_ANY).unwrap();
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  Accepted a = l.accept().unwrap();
  EXPECT_EQ(a.addr, c.local_addr().unwrap());
  return {std::move(l), std::move(c), std::move(a.stream)};
}

// A loopback port nobody listens on: one just given back.
SocketAddr refusing_addr() {
  TcpListener l = TcpListener::bind(LOOPBACK_ANY).unwrap();
  // The address is read while the listener is still open; the listener closes on return, and
  // connects to that port are then refused.
  return l.local_addr().unwrap();
}

TEST(TcpStream, ReadsWritesPeeksAndShutsDown) {
  Connected c = connected();
  ASSERT_TRUE(c.client.write_all(bytes("hello")).is_ok());
  u8 buf[16];
  // Peeking leaves the bytes queued, so the read_exact below gets the same five again. The 16-byte
  // buffer shows that a short result is not padded.
  EXPECT_EQ(c.server.peek(Slice<u8>::from_raw_parts(buf, 16)).unwrap(), 5u);
  ASSERT_TRUE(c.server.read_exact(Slice<u8>::from_raw_parts(buf, 5)).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");

  io::IoSlice parts[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cd"))};
  // Two buffers of two bytes go out in one call. The client reads them only after shutting down
  // its writing side, which shows that its reading side stays open.
  EXPECT_EQ(c.server.write_vectored(Slice<const io::IoSlice>::from_raw_parts(parts, 2)).unwrap(),
            4u);
  ASSERT_TRUE(c.client.shutdown(Shutdown::Write).is_ok());
  Vec<u8> all;
  EXPECT_EQ(c.server.read_to_end(all).unwrap(), 0u);  // end of stream after the shutdown
  ASSERT_TRUE(c.client.read_exact(Slice<u8>::from_raw_parts(buf, 4)).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");
  EXPECT_EQ(c.client.peer_addr().unwrap(), c.listener.local_addr().unwrap());
}

TEST(TcpStream, ConnectTriesEachAddressAndKeepsTheLastError) {
  TcpListener l = TcpListener::bind(LOOPBACK_ANY).unwrap();
  // The refusing address comes first, so success means that connect moved on to the second one.
  const SocketAddr list[] = {refusing_addr(), l.local_addr().unwrap()};
  TcpStream s = TcpStream::connect(Slice<const SocketAddr>::from_raw_parts(list, 2)).unwrap();
  EXPECT_EQ(s.peer_addr().unwrap(), list[1]);

  const SocketAddr refusing[] = {refusing_addr(), refusing_addr()};
  io::Error e =
      TcpStream::connect(Slice<const SocketAddr>::from_raw_parts(refusing, 2)).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::ConnectionRefused);

  // With an empty list there is no failed attempt to report, so connect supplies an error of its
  // own.
  io::Error none = TcpStream::connect(Slice<const SocketAddr>()).unwrap_err();
  EXPECT_EQ(none.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(message(none), "could not resolve to any addresses");
}

// A listener that accepts nothing and has room for no queued connection:
// a connect to it waits until the client gives up.
TEST(TcpStream, ConnectTimeoutOnAFullBacklog) {
  // Built with raw calls because the test needs to choose the backlog length, which
  // TcpListener::bind does not take.
  const int raw = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(raw, 0);
  const sockaddr_in any = LOOPBACK_ANY.as_v4().into_c();
  ASSERT_EQ(bind(raw, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(raw, 0), 0);
  TcpListener full = TcpListener::from_raw_fd(raw);
  const SocketAddr addr = full.local_addr().unwrap();

  std::vector<TcpStream> queued;
  Option<io::Error> timed_out;
  // Even a backlog of 0 may let a connection through, so the loop connects until one attempt times
  // out. At 50 ms each, 16 attempts wait about 0.8 seconds at most. Clients that did connect stay
  // open in queued.
  for (int i = 0; i < 16 && timed_out.is_none(); ++i) {
    io::Result<TcpStream> r = TcpStream::connect_timeout(addr, Duration::from_millis(50));
    if (r.is_ok()) {
      queued.push_back(std::move(r).unwrap());
    } else {
      timed_out = Some(std::move(r).unwrap_err());
    }
  }
  ASSERT_TRUE(timed_out.is_some());
  EXPECT_EQ(timed_out.unwrap().kind(), io::ErrorKind::TimedOut);
  EXPECT_EQ(message(timed_out.unwrap()), "connection timed out");

  // A zero timeout counts as a bad argument, not as a wait that has already run out, so the kind
  // differs from the one above.
  io::Error zero = TcpStream::connect_timeout(addr, Duration()).unwrap_err();
  EXPECT_EQ(zero.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(message(zero), "cannot set a 0 duration timeout");

  // A listener that accepts: connected, and left blocking.
  TcpListener open = TcpListener::bind(LOOPBACK_ANY).unwrap();
  TcpStream s =
      TcpStream::connect_timeout(open.local_addr().unwrap(), Duration::from_secs(5)).unwrap();
  EXPECT_EQ(fcntl(s.as_raw_fd(), F_GETFL) & O_NONBLOCK, 0);
  // A refusal must come back as itself, well before the second is over, and not be reported as a
  // timeout.
  EXPECT_EQ(TcpStream::connect_timeout(refusing_addr(), Duration::from_secs(1)).unwrap_err().kind(),
            io::ErrorKind::ConnectionRefused);
}

TEST(TcpStream, WriteToAClosedPeerIsBrokenPipeWithoutSignal) {
  signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test program
  Connected c = connected();
  { TcpStream gone = std::move(c.server); }
  Option<io::Error> first;
  // The first writes can succeed, since the client learns of the closed peer only when its reset
  // arrives. The error that ends the loop may be that reset, so its kind is not checked; the write
  // after it must give BrokenPipe.
  for (int i = 0; i < 1000 && first.is_none(); ++i) {
    io::Result<usize> r = c.client.write(bytes("data"));
    if (r.is_err()) first = Some(std::move(r).unwrap_err());
  }
  ASSERT_TRUE(first.is_some());
  io::Error e = c.client.write(bytes("data")).unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::BrokenPipe);
  // The vectored write is a separate call and has to hold back SIGPIPE on its own account.
  io::IoSlice part(bytes("x"));
  EXPECT_EQ(c.client.write_vectored(Slice<const io::IoSlice>::from_raw_parts(&part, 1))
                .unwrap_err()
                .kind(),
            io::ErrorKind::BrokenPipe);
}

TEST(TcpListener, RebindsAPortInTimeWait) {
  SocketAddr addr = LOOPBACK_ANY;
  {
    Connected c = connected();
    addr = c.listener.local_addr().unwrap();
    { TcpStream closing_first = std::move(c.server); }  // the server's side enters TIME_WAIT
    Vec<u8> rest;
    // Reading the end of the stream proves that the server's close arrived before the client
    // closes at the end of this block. That order is what puts TIME_WAIT on the listener's port
    // and not on the client's.
    EXPECT_EQ(c.client.read_to_end(rest).unwrap(), 0u);
  }
  // Without address reuse on the new listener, this bind would fail with the address in use until
  // TIME_WAIT had passed.
  TcpListener again = TcpListener::bind(addr).unwrap();
  EXPECT_EQ(again.local_addr().unwrap(), addr);
}

TEST(TcpListener, IncomingContinuesAfterAnError) {
  TcpListener l = TcpListener::bind(LOOPBACK_ANY).unwrap();
  // Accepting from an empty queue must return at once here; a blocking listener would hang the
  // test.
  ASSERT_TRUE(l.set_nonblocking(true).is_ok());
  Incoming in = l.incoming();
  // The error comes wrapped in a present item, so the iterator has not ended and can be asked
  // again.
  io::Result<TcpStream> nothing = in.next().unwrap();
  EXPECT_EQ(nothing.unwrap_err().kind(), io::ErrorKind::WouldBlock);
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  Option<io::Result<TcpStream>> got;
  for (int i = 0; i < 1000; ++i) {  // the connection may take a moment to queue
    // Up to 1000 tries with a millisecond between them allow about a second for the connection to
    // show up.
    got = in.next();
    if (got.unwrap().is_ok()) break;
    usleep(1000);
  }
  TcpStream s = std::move(got).unwrap().unwrap();
  EXPECT_EQ(s.peer_addr().unwrap(), c.local_addr().unwrap());
  EXPECT_EQ(debug(in), "Incoming { listener: " + debug(l) + " }");

  // The listener moves into the owning iterator but is still the same non-blocking socket. Its
  // only connection has been taken, so the next accept finds nothing.
  IntoIncoming owned = std::move(l).into_incoming();
  EXPECT_EQ(owned.next().unwrap().unwrap_err().kind(), io::ErrorKind::WouldBlock);
}

TEST(Sockets, AreCloseOnExecAndClonesAvoidTheStandardDescriptors) {
  Connected c = connected();
  UdpSocket u = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  // Covers four ways to get a descriptor: binding a listener, connecting, accepting and binding a
  // UDP socket.
  for (int fd :
       {c.listener.as_raw_fd(), c.client.as_raw_fd(), c.server.as_raw_fd(), u.as_raw_fd()}) {
    EXPECT_TRUE(cloexec(fd)) << fd;
  }
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  // With 0 closed, it is the lowest free number and a plain dup would return it. The clone has to
  // skip it, or later use of standard input would reach the socket.
  close(0);
  TcpStream copy = c.client.try_clone().unwrap();
  // Standard input is put back before the checks, so a failed one cannot leave it closed for later
  // tests.
  dup2(saved, 0);
  close(saved);
  EXPECT_GE(copy.as_raw_fd(), 3);
  // Duplicating a descriptor does not carry the close-on-exec flag over, so the clone has to ask
  // for it itself.
  EXPECT_TRUE(cloexec(copy.as_raw_fd()));
  // The clone shares the connection.
  ASSERT_TRUE(copy.write_all(bytes("z")).is_ok());
  u8 b;
  EXPECT_EQ(c.server.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap(), 1u);
  EXPECT_EQ(b, 'z');
}

TEST(TcpStream, Options) {
  Connected c = connected();
  ASSERT_TRUE(c.client.set_nodelay(true).is_ok());
  EXPECT_TRUE(c.client.nodelay().unwrap());
  ASSERT_TRUE(c.client.set_ttl(17).is_ok());
  EXPECT_EQ(c.client.ttl().unwrap(), 17u);
  ASSERT_TRUE(c.listener.set_ttl(18).is_ok());
  EXPECT_EQ(c.listener.ttl().unwrap(), 18u);
  EXPECT_TRUE(c.client.take_error().unwrap().is_none());

  ASSERT_TRUE(c.client.set_linger(Some(Duration::from_millis(1500))).is_ok());
  // Linger is held in whole seconds, so 1500 ms reads back as 1 second.
  EXPECT_EQ(c.client.linger().unwrap(), Option<Duration>(Some(Duration::from_secs(1))));
  // Seconds past 32 bits saturate instead of wrapping to 5.
  ASSERT_TRUE(c.client.set_linger(Some(Duration::from_secs((u64(1) << 32) + 5))).is_ok());
  // The limit is 2147483647, the largest value of the signed 32-bit field that holds the seconds.
  EXPECT_EQ(c.client.linger().unwrap(), Option<Duration>(Some(Duration::from_secs(2147483647))));
  ASSERT_TRUE(c.client.set_linger(None).is_ok());
  EXPECT_TRUE(c.client.linger().unwrap().is_none());

  ASSERT_TRUE(c.client.set_nonblocking(true).is_ok());
  u8 b;
  // The server has sent nothing, so a blocking read would wait here forever.
  EXPECT_EQ(c.client.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap_err().kind(),
            io::ErrorKind::WouldBlock);
}

TEST(TcpListener, OnlyV6) {
  TcpListener l = TcpListener::bind(SocketAddr::make(Ipv6Addr::LOCALHOST, 0)).unwrap();
  // The kernel fixes the mode at bind time.
  const bool only = l.only_v6().unwrap();
  EXPECT_EQ(l.set_only_v6(!only).unwrap_err().kind(), io::ErrorKind::InvalidInput);
  EXPECT_TRUE(l.local_addr().unwrap().is_ipv6());
  TcpStream s = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  EXPECT_EQ(s.peer_addr().unwrap().ip(), IpAddr(Ipv6Addr::LOCALHOST));
}

TEST(Timeouts, ConversionToTimevalRoundsUpBelowAMicrosecond) {
  using quon::std::sys::unix::net::timeout_to_timeval;
  struct Case {
    Duration d;
    long sec, usec;
  };
  // Nanoseconds are cut to whole microseconds, so 1999 becomes 1. Only a result of zero seconds
  // and zero microseconds is raised to 1, because the kernel takes that pair to mean no timeout; 1
  // s and 999 ns therefore stays at 1 and 0. Seconds too large for the signed field stop at its
  // maximum.
  const Case cases[] = {
      {Duration::from_nanos(1), 0, 1},
      {Duration::from_nanos(500), 0, 1},
      {Duration::from_nanos(1999), 0, 1},
      {Duration::make(1, 999), 1, 0},
      {Duration::make(2, 500'000'000), 2, 500000},
      {Duration::MAX, INT64_MAX, 999999},
  };
  for (const Case& c : cases) {
    timeval t = timeout_to_timeval(c.d);
    EXPECT_EQ(t.tv_sec, c.sec);
    EXPECT_EQ(t.tv_usec, c.usec);
  }
}

TEST(Timeouts, ReadBackWithinAKernelTick) {
  Connected c = connected();
  ASSERT_TRUE(c.client.set_read_timeout(Some(Duration::from_nanos(500))).is_ok());
  Duration back = c.client.read_timeout().unwrap().unwrap();
  // The kernel keeps timeouts in clock ticks and rounds up, so the value read back may be larger
  // than the one set. The checks allow 20 ms of slack instead of an exact match.
  EXPECT_GE(back, Duration::from_micros(1));
  EXPECT_LE(back, Duration::from_millis(20));
  ASSERT_TRUE(c.client.set_write_timeout(Some(Duration::from_millis(1500))).is_ok());
  back = c.client.write_timeout().unwrap().unwrap();
  EXPECT_GE(back, Duration::from_millis(1500));
  EXPECT_LE(back, Duration::from_millis(1520));
  ASSERT_TRUE(c.client.set_read_timeout(None).is_ok());
  EXPECT_TRUE(c.client.read_timeout().unwrap().is_none());

  // Zero is refused because passing it on would switch the timeout off.
  io::Error zero = c.client.set_read_timeout(Some(Duration())).unwrap_err();
  EXPECT_EQ(zero.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(message(zero), "cannot set a 0 duration timeout");

  ASSERT_TRUE(c.client.set_read_timeout(Some(Duration::from_millis(10))).is_ok());
  u8 b;
  io::ErrorKind k = c.client.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap_err().kind();
  // An expired read timeout is reported as WouldBlock, the same kind as on a non-blocking socket,
  // and not as TimedOut.
  EXPECT_EQ(k, io::ErrorKind::WouldBlock);
}

TEST(Sockets, DebugForms) {
  Connected c = connected();
  const std::string local = text(format("{}"_f, c.client.local_addr().unwrap()));
  // The client's peer is the listener's address, so this string also serves for the listener and
  // the accepted pair below.
  const std::string peer = text(format("{}"_f, c.client.peer_addr().unwrap()));
  EXPECT_EQ(debug(c.client), "TcpStream { addr: " + local + ", peer: " + peer +
                                 ", fd: " + std::to_string(c.client.as_raw_fd()) + " }");
  EXPECT_EQ(debug(c.listener), "TcpListener { addr: " + peer +
                                   ", fd: " + std::to_string(c.listener.as_raw_fd()) + " }");
  UdpSocket u = UdpSocket::bind(LOOPBACK_ANY).unwrap();
  EXPECT_EQ(debug(u), "UdpSocket { addr: " + text(format("{}"_f, u.local_addr().unwrap())) +
                          ", fd: " + std::to_string(u.as_raw_fd()) + " }");
  // A descriptor that is no socket shows only itself.
  int p[2];
  // Asking a pipe for its local or peer address fails, and the debug form must leave those fields
  // out instead of failing too.
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  close(p[1]);
  TcpStream odd = TcpStream::from_raw_fd(p[0]);
  EXPECT_EQ(debug(odd), "TcpStream { fd: " + std::to_string(p[0]) + " }");
  Accepted pair{TcpStream::connect(c.listener.local_addr().unwrap()).unwrap(),
                c.listener.local_addr().unwrap()};
  EXPECT_EQ(debug(pair), "(" + debug(pair.stream) + ", " + peer + ")");
  EXPECT_EQ(debug(Shutdown::Read) + debug(Shutdown::Write) + debug(Shutdown::Both),
            "ReadWriteBoth");
}

TEST(ToSocketAddrs, LiteralsNeedNoResolver) {
  // Taking a ToSocketAddrs lets the calls below pass literals, Str values, braced host and port
  // pairs, addresses or slices, so each conversion gets tested through the same path.
  auto all = [](const ToSocketAddrs& a) {
    std::vector<std::string> out;
    for (const SocketAddr& s : a.to_socket_addrs().unwrap()) out.push_back(text(format("{}"_f, s)));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(all("[::1]:80"), V{"[::1]:80"});
  EXPECT_EQ(all(Str("1.2.3.4:5")), V{"1.2.3.4:5"});
  EXPECT_EQ(all({Str("10.0.0.1"), 7}), V{"10.0.0.1:7"});
  EXPECT_EQ(all({Str("::1"), 7}), V{"[::1]:7"});
  EXPECT_EQ(all({Ipv4Addr::LOCALHOST, 9}), V{"127.0.0.1:9"});
  EXPECT_EQ(all({IpAddr(Ipv6Addr::LOCALHOST), 9}), V{"[::1]:9"});
  // Here 1 is the port and 3 the scope after the percent sign; the 2 does not appear in the text.
  EXPECT_EQ(all(SocketAddrV6(Ipv6Addr::LOCALHOST, 1, 2, 3)), V{"[::1%3]:1"});
  const SocketAddr two[] = {LOOPBACK_ANY, SocketAddr::make(Ipv6Addr::LOCALHOST, 2)};
  EXPECT_EQ(all(Slice<const SocketAddr>::from_raw_parts(two, 2)), (V{"127.0.0.1:0", "[::1]:2"}));
  // Names, unlike the literals above, have to be looked up. Exactly one IPv4 result is expected.
  EXPECT_EQ(all("localhost:80"), V{"127.0.0.1:80"});
  EXPECT_EQ(all({Str("localhost"), 81}), V{"127.0.0.1:81"});
}

TEST(ToSocketAddrs, BadTextAndResolverErrors) {
  struct Bad {
    Str text;
    const char* message;
  };
  // The first text has no port part at all, the second exceeds 65535 and the third has a colon
  // with nothing after it.
  const Bad bad[] = {
      {"localhost", "invalid socket address"},
      {"localhost:99999", "invalid port value"},
      {"localhost:", "invalid port value"},
  };
  for (const auto& [t, m] : bad) {
    io::Error e = err_of(ToSocketAddrs(t).to_socket_addrs());
    EXPECT_EQ(e.kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(message(e), m);
  }
  // The length is given as 3 because the NUL would otherwise end the text at one character. A host
  // with a NUL inside cannot be passed on as a C string.
  io::Error nul = err_of(ToSocketAddrs(Str::from_utf8_unchecked("a\0b", 3), 80).to_socket_addrs());
  EXPECT_EQ(message(nul), "file name contained an unexpected NUL byte");

  // Calling the conversion directly gives a known resolver code without depending on a lookup.
  io::Error gai = common::cvt_gai(EAI_NONAME).unwrap_err();
  EXPECT_EQ(gai.kind(), io::ErrorKind::Uncategorized);
  EXPECT_EQ(message(gai),
            std::string("failed to lookup address information: ") + gai_strerror(EAI_NONAME));

  io::Error missing = TcpStream::connect("nonexistent.invalid:80").unwrap_err();
  // Searching backwards from position 0 makes this a test for a prefix. The reason after it is
  // left open, since it can vary with the machine's resolver.
  EXPECT_EQ(message(missing).rfind("failed to lookup address information: ", 0), 0u)
      << message(missing);
}

TEST(SockaddrToAddr, RejectsOtherFamiliesAndShortLengths) {
  sockaddr_storage s{};
  s.ss_family = AF_UNIX;
  // The full length is passed, so the family alone causes the error.
  io::Error e = common::sockaddr_to_addr(s, sizeof s).unwrap_err();
  EXPECT_EQ(message(e), "invalid argument");
  EXPECT_EQ(e.kind(), io::ErrorKind::InvalidInput);
  // An empty hook keeps the two expected panics from printing reports; it is taken out again at
  // the end.
  quon::std::panicking::set_hook([](const quon::core::panic::PanicInfo&) {});
  s.ss_family = AF_INET6;
  // 27 is one byte short of the 28 in sockaddr_in6, and 15 below is one short of the 16 in
  // sockaddr_in. A short length breaks a precondition and panics, where an unknown family returns
  // an error.
  EXPECT_EQ(panics_caught::panic_message([&] { (void)common::sockaddr_to_addr(s, 27); }),
            "assertion failed: len as usize >= mem::size_of::<c::sockaddr_in6>()");
  s.ss_family = AF_INET;
  EXPECT_EQ(panics_caught::panic_message([&] { (void)common::sockaddr_to_addr(s, 15); }),
            "assertion failed: len as usize >= mem::size_of::<c::sockaddr_in>()");
  (void)quon::std::panicking::take_hook();
}

}  // namespace
