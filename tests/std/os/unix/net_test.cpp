/*
 * Drives Unix-domain listeners, streams and datagram sockets against the real kernel, inside a
 * temporary directory made afresh for each test. Small helpers turn C strings into byte slices and
 * paths, and turn values and errors into text, so that the tests can compare exact Debug and
 * Display output. The cases follow addresses from path to kernel and back, move data between
 * connected ends in one process, and look at the limits: path length, null bytes, closed peers,
 * foreign descriptors and oversized address lengths.
 */
#include "quon/std/os/unix/net.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/net.hpp"

using namespace quon::prelude;
using namespace quon::std::os::unix::net;
namespace io = quon::std::io;
namespace ffi = quon::std::ffi;
using quon::core::time::Duration;
using quon::std::net::Shutdown;

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
template <class T>
std::string debug(const T& v) {
  return text(format("{:?}"_f, v));
}
std::string message(const io::Error& e) { return text(format("{}"_f, e)); }
Slice<const u8> bytes(const char* s) {
  // The length comes from strlen, so the slice leaves out the terminator and would stop at an
  // embedded null byte.
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}
// The length comes from size(), so null bytes inside the string survive; the interior-null cases
// depend on that.
ffi::OsStr os(const std::string& s) {
  return ffi::OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}
std::string str(quon::std::path::Path p) {
  return std::string(reinterpret_cast<const char*>(p.as_bytes().as_ptr()), p.as_bytes().len());
}
bool cloexec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// A fresh directory, removed with what the test left in it.
class UnixNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array, and
    // dir_ is set from it after the call.
    char tmpl[] = "/tmp/quon-unix-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A path of exactly `n` bytes inside the directory.
  std::string path_of_len(usize n) const { return path(std::string(n - dir_.size() - 1, 'p')); }
  std::string dir_;
};

TEST_F(UnixNet, PathLengthsAndNulBytes) {
  // The helper pads with p up to the wanted length: the directory name has 21 bytes, so 107 takes
  // a slash and 85 letters. The subtraction is unsigned, so n must be larger than the directory
  // name's length.
  const std::string longest = path_of_len(107);
  UnixListener l = UnixListener::bind(os(longest)).unwrap();
  SocketAddr a = l.local_addr().unwrap();
  // Two bytes of family, 107 of path and one terminator make 110, the whole record.
  EXPECT_EQ(a.len(), 110u);
  EXPECT_EQ(str(a.as_pathname().unwrap()), longest);

  io::Error too_long = UnixListener::bind(os(path_of_len(108))).unwrap_err();
  EXPECT_EQ(too_long.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(message(too_long), "path must be shorter than SUN_LEN");

  // A path of 5 bytes would fit and one of 300 would not, yet both report the null byte, so that
  // check has to come before the one on length.
  for (usize n : {5, 300}) {
    std::string with_nul(n, 'a');
    with_nul[2] = '\0';
    io::Error nul = SocketAddr::from_pathname(os(with_nul)).unwrap_err();
    EXPECT_EQ(message(nul), "paths must not contain interior null bytes");
    EXPECT_EQ(UnixStream::connect(os(with_nul)).unwrap_err().kind(), io::ErrorKind::InvalidInput);
  }
}

TEST_F(UnixNet, UnnamedAddresses) {
  // An empty path is accepted as an address and means unnamed; the refusal comes when a socket is
  // bound to it.
  SocketAddr empty = SocketAddr::from_pathname(os("")).unwrap();
  EXPECT_TRUE(empty.is_unnamed());
  EXPECT_TRUE(empty.as_pathname().is_none());
  EXPECT_EQ(debug(empty), "(unnamed)");
  // Binding it would pick an abstract name.
  EXPECT_EQ(message(UnixListener::bind_addr(empty).unwrap_err()),
            "cannot bind a socket to the empty path");
  EXPECT_EQ(message(UnixDatagram::bind(os("")).unwrap_err()),
            "cannot bind a socket to the empty path");

  UnixDatagram unbound = UnixDatagram::unbound().unwrap();
  EXPECT_EQ(debug(unbound.local_addr().unwrap()), "(unnamed)");
  UnixDatagram bound = UnixDatagram::bind(os(path("d"))).unwrap();
  EXPECT_EQ(unbound.send_to(bytes("hi"), os(path("d"))).unwrap(), 2u);
  u8 buf[8];
  Received r = bound.recv_from(Slice<u8>::from_raw_parts(buf, 8)).unwrap();
  EXPECT_EQ(r.count, 2u);
  // The sender was never bound, so the kernel has no name to report for it.
  EXPECT_TRUE(r.addr.is_unnamed());
}

TEST_F(UnixNet, ListenerAddressAndTheSocketFileStays) {
  const std::string p = path("l.sock");
  {
    UnixListener l = UnixListener::bind(os(p)).unwrap();
    EXPECT_EQ(debug(l.local_addr().unwrap()), "\"" + p + "\" (pathname)");
    EXPECT_EQ(debug(l),
              "UnixListener { fd: FileDesc(OwnedFd { fd: " + std::to_string(l.as_raw_fd()) +
                  " }), local: \"" + p + "\" (pathname) }");
    EXPECT_EQ(UnixListener::bind(os(p)).unwrap_err().kind(), io::ErrorKind::AddrInUse);
  }
  // Dropping the listener closes its descriptor but does not unlink the path. The leftover file
  // makes the next bind fail with AddrInUse although nobody listens any more.
  EXPECT_EQ(access(p.c_str(), F_OK), 0);
  EXPECT_EQ(UnixListener::bind(os(p)).unwrap_err().kind(), io::ErrorKind::AddrInUse);
}

TEST_F(UnixNet, StreamsConnectTransferAndShowThemselves) {
  const std::string p = path("s.sock");
  UnixListener l = UnixListener::bind(os(p)).unwrap();
  UnixStream c = UnixStream::connect(os(p)).unwrap();
  Accepted a = l.accept().unwrap();
  // The client connected without binding, so the accepting side sees no name, while the client
  // sees the listener's path as its peer.
  EXPECT_TRUE(a.addr.is_unnamed());
  EXPECT_EQ(str(c.peer_addr().unwrap().as_pathname().unwrap()), p);

  io::IoSlice parts[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cde"))};
  // The two slices go out in one call, and the count is their sum, 2 + 3 = 5.
  EXPECT_EQ(c.write_vectored(Slice<const io::IoSlice>::from_raw_parts(parts, 2)).unwrap(), 5u);
  u8 buf[8];
  // Peeking leaves the bytes queued, so read_exact below still finds the same five.
  EXPECT_EQ(a.stream.peek(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 5u);
  ASSERT_TRUE(a.stream.read_exact(Slice<u8>::from_raw_parts(buf, 5)).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abcde");
  ASSERT_TRUE(c.shutdown(Shutdown::Write).is_ok());
  // With the writing half shut and the queue empty, a read returns 0, the end of the stream,
  // instead of blocking.
  EXPECT_EQ(a.stream.read(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 0u);

  const std::string fd = [](int n) {
    return "FileDesc(OwnedFd { fd: " + std::to_string(n) + " })";
  }(c.as_raw_fd());
  EXPECT_EQ(debug(c),
            "UnixStream { fd: " + fd + ", local: (unnamed), peer: \"" + p + "\" (pathname) }");

  // Both ends belong to this process, so the peer's credentials are the test's own ids.
  UCred who = c.peer_cred().unwrap();
  EXPECT_EQ(who.uid, getuid());
  EXPECT_EQ(who.gid, getgid());
  EXPECT_EQ(who.pid, Option<i32>(Some(i32(getpid()))));
  EXPECT_EQ(debug(who), "UCred { uid: " + std::to_string(getuid()) +
                            ", gid: " + std::to_string(getgid()) + ", pid: Some(" +
                            std::to_string(getpid()) + ") }");

  for (int n :
       {l.as_raw_fd(), c.as_raw_fd(), a.stream.as_raw_fd(), c.try_clone().unwrap().as_raw_fd()}) {
    EXPECT_TRUE(cloexec(n));
  }
  ASSERT_TRUE(c.set_read_timeout(Some(Duration::from_nanos(1))).is_ok());
  // Socket timeouts are kept in microseconds and zero means no timeout, so one nanosecond has to
  // be rounded up, not down to 0.
  EXPECT_GE(c.read_timeout().unwrap().unwrap(), Duration::from_micros(1));
  // The kernel would take a zero timeout as waiting forever, so it is refused with an error.
  EXPECT_EQ(message(c.set_write_timeout(Some(Duration())).unwrap_err()),
            "cannot set a 0 duration timeout");
}

TEST_F(UnixNet, WritingToAClosedPeer) {
  // With the default action in force, a raised SIGPIPE would kill the test process, so getting
  // past the writes below shows that a connected stream raises none.
  signal(SIGPIPE, SIG_DFL);
  const std::string p = path("w.sock");
  UnixListener l = UnixListener::bind(os(p)).unwrap();
  UnixStream c = UnixStream::connect(os(p)).unwrap();
  { Accepted gone = l.accept().unwrap(); }
  EXPECT_EQ(c.write(bytes("x")).unwrap_err().kind(), io::ErrorKind::BrokenPipe);  // and no signal
  // The clone is a new object on a duplicated descriptor and must keep the same behaviour.
  EXPECT_EQ(c.try_clone().unwrap().write(bytes("x")).unwrap_err().kind(),
            io::ErrorKind::BrokenPipe);

  // The ends of a pair follow the disposition: ignored, an error.
  signal(SIGPIPE, SIG_IGN);
  {
    UnixStream::Pair pair = UnixStream::pair().unwrap();
    { UnixStream gone = std::move(pair.second); }
    EXPECT_EQ(pair.first.write(bytes("x")).unwrap_err().kind(), io::ErrorKind::BrokenPipe);
  }
  signal(SIGPIPE, SIG_DFL);
  // At the default action the signal ends the writer.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The write runs in a child because the signal ends the process. Reaching _exit(0) means that no
  // signal came, and the WIFSIGNALED check in the parent then fails. _exit also keeps the child
  // from running the rest of the test program.
  if (child == 0) {
    UnixStream::Pair pair = UnixStream::pair().unwrap();
    { UnixStream gone = std::move(pair.second); }
    (void)pair.first.write(bytes("x"));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

TEST_F(UnixNet, IncomingKeepsYieldingAfterAnError) {
  const std::string p = path("i.sock");
  UnixListener l = UnixListener::bind(os(p)).unwrap();
  ASSERT_TRUE(l.set_nonblocking(true).is_ok());
  Incoming in = l.incoming();
  // The largest lower bound together with no upper bound describes an iterator without an end.
  EXPECT_EQ(in.size_hint().lower, usize(-1));
  EXPECT_TRUE(in.size_hint().upper.is_none());
  // The listener is nonblocking and its queue is empty. The error arrives as an item, not as the
  // end of the iteration, so next() can be called again.
  EXPECT_EQ(in.next().unwrap().unwrap_err().kind(), io::ErrorKind::WouldBlock);
  UnixStream c = UnixStream::connect(os(p)).unwrap();
  UnixStream s = in.next().unwrap().unwrap();  // queued by the time connect returns
  ASSERT_TRUE(c.write_all(bytes("!")).is_ok());
  u8 b;
  // Blocking mode lets the read wait for the byte.
  ASSERT_TRUE(s.set_nonblocking(false).is_ok());
  EXPECT_EQ(s.read(Slice<u8>::from_raw_parts(&b, 1)).unwrap(), 1u);
  EXPECT_EQ(debug(in), "Incoming { listener: " + debug(l) + " }");
}

TEST_F(UnixNet, ATcpDescriptorIsNoUnixListener) {
  using quon::std::net::SocketAddr;
  using quon::std::net::TcpListener;
  using quon::std::net::TcpStream;
  // Port 0 lets the system pick a free port. The address is read before the listener gives up its
  // descriptor, since the client needs it to connect.
  TcpListener tcp =
      TcpListener::bind(SocketAddr::make(quon::std::net::Ipv4Addr::LOCALHOST, 0)).unwrap();
  const SocketAddr at = tcp.local_addr().unwrap();
  // Wrapping does not check the socket's family; the mismatch shows up when an address is read, in
  // accept and in local_addr.
  UnixListener wrapped = UnixListener::from_raw_fd(std::move(tcp).into_raw_fd());
  // The listener blocks, so accept needs a waiting connection to return at all.
  TcpStream client = TcpStream::connect(at).unwrap();
  io::Error e = wrapped.accept().unwrap_err();
  EXPECT_EQ(e.kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(message(e), "file descriptor did not correspond to a Unix socket");
  EXPECT_EQ(message(wrapped.local_addr().unwrap_err()),
            "file descriptor did not correspond to a Unix socket");
  // Debug leaves out the local field when the address cannot be read.
  EXPECT_EQ(debug(wrapped), "UnixListener { fd: FileDesc(OwnedFd { fd: " +
                                std::to_string(wrapped.as_raw_fd()) + " }) }");
}

// A name bound without a terminator fills the record; the kernel then
// reports one byte more than the record holds.
TEST_F(UnixNet, KernelLengthsPastTheRecordAreCut) {
  // 108 bytes fill sun_path with no room for a terminator. The kernel counts one anyway, 2 + 108 +
  // 1 = 111, and the length has to be cut to the record's 110.
  const std::string p = path_of_len(108);
  const int raw = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(raw, 0);
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  __builtin_memcpy(un.sun_path, p.data(), 108);
  ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
  UnixDatagram d = UnixDatagram::from_raw_fd(raw);
  SocketAddr a = d.local_addr().unwrap();
  EXPECT_EQ(a.len(), sizeof(sockaddr_un));
  EXPECT_EQ(str(a.as_pathname().unwrap()), p);

  // Bytes after a terminator inside the length are not part of the path.
  sockaddr_un short_name{};
  short_name.sun_family = AF_UNIX;
  __builtin_memcpy(short_name.sun_path, "ab\0cd", 5);
  // Two bytes of family and five of name: the path ends at the null byte, so "cd" is dropped.
  EXPECT_EQ(str(SocketAddr::from_parts(short_name, 2 + 5).unwrap().as_pathname().unwrap()), "ab");
  // A length of zero covers not even the family, and is taken as an unnamed address.
  EXPECT_TRUE(SocketAddr::from_parts(short_name, 0).unwrap().is_unnamed());
  // 500 exceeds the record, so reading must stay within the record's own size; the path still ends
  // at the null byte.
  EXPECT_EQ(str(SocketAddr::from_parts(short_name, 500).unwrap().as_pathname().unwrap()), "ab");
}

TEST_F(UnixNet, Datagrams) {
  UnixDatagram::Pair pair = UnixDatagram::pair().unwrap();
  EXPECT_EQ(pair.first.send(bytes("one")).unwrap(), 3u);
  u8 buf[8];
  // Neither peek takes the datagram off the queue, so recv afterwards still gets all three bytes.
  EXPECT_EQ(pair.second.peek(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 3u);
  Received peeked = pair.second.peek_from(Slice<u8>::from_raw_parts(buf, 8)).unwrap();
  EXPECT_EQ(peeked.count, 3u);
  EXPECT_EQ(pair.second.recv(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 3u);

  UnixDatagram a = UnixDatagram::bind(os(path("a"))).unwrap();
  UnixDatagram b = UnixDatagram::bind(os(path("b"))).unwrap();
  // A failed connect leaves the socket usable.
  EXPECT_EQ(a.connect(os(path("missing"))).unwrap_err().kind(), io::ErrorKind::NotFound);
  ASSERT_TRUE(a.connect(os(path("b"))).is_ok());
  EXPECT_EQ(a.send(bytes("two")).unwrap(), 3u);
  Received r = b.recv_from(Slice<u8>::from_raw_parts(buf, 8)).unwrap();
  EXPECT_EQ(str(r.addr.as_pathname().unwrap()), path("a"));
  EXPECT_EQ(debug(a), "UnixDatagram { fd: FileDesc(OwnedFd { fd: " + std::to_string(a.as_raw_fd()) +
                          " }), local: \"" + path("a") + "\" (pathname), peer: \"" + path("b") +
                          "\" (pathname) }");
  // a is connected to b, and on Linux a connected datagram socket accepts datagrams from its peer
  // alone, so this reply gets through.
  EXPECT_EQ(b.send_to_addr(bytes("3"), a.local_addr().unwrap()).unwrap(), 1u);
  EXPECT_EQ(a.recv(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 1u);
  EXPECT_TRUE(cloexec(a.as_raw_fd()) && cloexec(pair.first.as_raw_fd()));
  EXPECT_EQ(UnixDatagram::unbound().unwrap().send(bytes("x")).unwrap_err().kind(),
            io::ErrorKind::NotConnected);
}

}  // namespace
