// Addresses and sockets against the C library: parsing against `inet_pton`,
// display against `inet_ntop`, loopback TCP against raw `send`/`recv`, and a
// local-domain pair against raw `read`/`write`.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/net.hpp"
#include "quon/std/os/unix/net.hpp"

using namespace quon::prelude;
namespace net = quon::std::net;
namespace unet = quon::std::os::unix::net;

namespace {

// Compares quon's address and socket types with the C calls on identical inputs. Fixed seeds make
// 256 IPv4 texts and 256 IPv6 addresses, and the other lists are derived from these, so parsing
// and display work on the same addresses. Lists are built before the timed function starts. The
// socket cases run both ends on one thread, so each read must follow a write that has already put
// bytes in flight; `stream_chunks` keeps that order for TCP and for local pairs.
std::vector<std::string> ipv4_texts() {
  std::mt19937 rng(1);
  std::vector<std::string> out;
  for (int i = 0; i < 256; ++i) {
    out.push_back(std::to_string(rng() % 256) + "." + std::to_string(rng() % 256) + "." +
                  std::to_string(rng() % 256) + "." + std::to_string(rng() % 256));
  }
  return out;
}

std::vector<net::Ipv6Addr> ipv6_addrs() {
  std::mt19937 rng(2);
  std::vector<net::Ipv6Addr> out;
  for (int i = 0; i < 256; ++i) {
    u16 s[8];
    // About one group in three is zero, so many addresses have runs of zeros that the text form
    // shortens to "::".
    for (u16& g : s) g = rng() % 3 == 0 ? 0 : u16(rng());
    s[0] |= 0x2000;  // keep clear of the IPv4-in-IPv6 forms
    out.push_back(net::Ipv6Addr::from_segments(s));
  }
  return out;
}

std::vector<std::string> ipv6_texts() {
  std::vector<std::string> out;
  for (const net::Ipv6Addr& a : ipv6_addrs()) {
    char buf[INET6_ADDRSTRLEN];
    in6_addr c = a.into_c();
    // The C library writes the texts, so both parsers read its spelling, shortened runs included.
    inet_ntop(AF_INET6, &c, buf, sizeof buf);
    out.push_back(buf);
  }
  return out;
}

Slice<const u8> bytes(const std::string& s) {
  // Points into `s` without its terminator, so `s` must outlive the slice.
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}

template <class A>
void parse_quon(benchmark::State& state, const std::vector<std::string>& texts) {
  for (auto _ : state) {
    for (const std::string& t : texts) {
      // The result is kept but not checked; the texts come from the generators above, which
      // produce valid addresses.
      auto r = A::parse_ascii(bytes(t));
      benchmark::DoNotOptimize(r);
    }
  }
  // Items are addresses, 256 per pass, so the rate reads as addresses per second.
  state.SetItemsProcessed(state.iterations() * texts.size());
}

template <int FAMILY>
void parse_inet_pton(benchmark::State& state, const std::vector<std::string>& texts) {
  // An `in6_addr` has 16 bytes, enough for the 4 that `AF_INET` writes as well.
  in6_addr out;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      // Needs a terminated string, hence `c_str()`, where the quon parser is given a length.
      int r = inet_pton(FAMILY, t.c_str(), &out);
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}

void parse_ipv4_quon(benchmark::State& s) { parse_quon<net::Ipv4Addr>(s, ipv4_texts()); }
void parse_ipv4_pton(benchmark::State& s) { parse_inet_pton<AF_INET>(s, ipv4_texts()); }
void parse_ipv6_quon(benchmark::State& s) { parse_quon<net::Ipv6Addr>(s, ipv6_texts()); }
void parse_ipv6_pton(benchmark::State& s) { parse_inet_pton<AF_INET6>(s, ipv6_texts()); }

template <class A, usize N>
void display_quon(benchmark::State& state, const std::vector<A>& addrs) {
  for (auto _ : state) {
    for (const A& a : addrs) {
      // A new buffer for each address, so the output always starts at the front.
      net::DisplayBuffer<N> buf;
      auto r = quon::core::fmt::write(buf, format_args("{}"_f, a));
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * addrs.size());
}

template <class A, int FAMILY>
void display_ntop(benchmark::State& state, const std::vector<A>& addrs) {
  for (auto _ : state) {
    for (const A& a : addrs) {
      char buf[INET6_ADDRSTRLEN];
      // The conversion to the C structure happens inside the loop and is timed along with
      // `inet_ntop`.
      auto c = a.into_c();
      benchmark::DoNotOptimize(inet_ntop(FAMILY, &c, buf, sizeof buf));
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * addrs.size());
}

// Parses the generated texts back; `unwrap` stops the run if one of them is refused.
std::vector<net::Ipv4Addr> ipv4_addrs() {
  std::vector<net::Ipv4Addr> out;
  for (const std::string& t : ipv4_texts())
    out.push_back(net::Ipv4Addr::parse_ascii(bytes(t)).unwrap());
  return out;
}

void display_ipv4_quon(benchmark::State& s) { display_quon<net::Ipv4Addr, 15>(s, ipv4_addrs()); }
void display_ipv4_ntop(benchmark::State& s) {
  display_ntop<net::Ipv4Addr, AF_INET>(s, ipv4_addrs());
}
// 39 is eight groups of four hex digits plus seven colons: 32 + 7.
void display_ipv6_quon(benchmark::State& s) { display_quon<net::Ipv6Addr, 39>(s, ipv6_addrs()); }
void display_ipv6_ntop(benchmark::State& s) {
  display_ntop<net::Ipv6Addr, AF_INET6>(s, ipv6_addrs());
}

struct Tcp {
  net::TcpListener listener;
  net::TcpStream client, server;
};
Tcp tcp_pair() {
  // Port 0 lets the kernel pick a free port, which `local_addr` then reports for the connect.
  net::TcpListener l = net::TcpListener::bind("127.0.0.1:0").unwrap();
  // Connecting before accepting works on one thread because the kernel completes the handshake and
  // queues the connection on the listener.
  net::TcpStream c = net::TcpStream::connect(l.local_addr().unwrap()).unwrap();
  net::TcpStream s = std::move(l.accept().unwrap().stream);
  // Turns off the delay that gathers small segments, so one-byte writes are sent at once.
  c.set_nodelay(true).unwrap();
  s.set_nodelay(true).unwrap();
  return {std::move(l), std::move(c), std::move(s)};
}

// One byte there and back, on one thread: each side's kernel buffer holds it.
void ping_pong_quon(benchmark::State& state) {
  Tcp t = tcp_pair();
  u8 b = 1;
  // The same single byte serves as source and target for all four calls of a round trip.
  Slice<u8> one = Slice<u8>::from_raw_parts(&b, 1);
  for (auto _ : state) {
    (void)t.client.write(one);
    (void)t.server.read(one);
    (void)t.server.write(one);
    (void)t.client.read(one);
  }
}

void ping_pong_raw(benchmark::State& state) {
  Tcp t = tcp_pair();
  // These descriptors still belong to the streams in `t`, which has to stay in scope while they
  // are used.
  const int c = t.client.as_raw_fd(), s = t.server.as_raw_fd();
  char b = 1;
  for (auto _ : state) {
    // With `MSG_NOSIGNAL` a closed peer gives an error return instead of a SIGPIPE that would end
    // the process.
    benchmark::DoNotOptimize(send(c, &b, 1, MSG_NOSIGNAL));
    benchmark::DoNotOptimize(recv(s, &b, 1, 0));
    benchmark::DoNotOptimize(send(s, &b, 1, MSG_NOSIGNAL));
    benchmark::DoNotOptimize(recv(c, &b, 1, 0));
  }
}

constexpr usize CHUNK = 64 * 1024;

// 64 KiB written, then read back out of the other end, in whatever pieces
// the kernel takes.
template <class W, class R>
void stream_chunks(benchmark::State& state, W&& write, R&& read) {
  std::vector<u8> out(CHUNK, 7), in(CHUNK);
  for (auto _ : state) {
    usize sent = 0, got = 0;
    // `sent - got` is the number of bytes in flight. If the writer takes 40,000 bytes first, the
    // reader asks for at most 40,000, and the next turn offers the remaining 25,536. When the two
    // are equal and below `CHUNK`, a write comes first, so the read is not left waiting on an
    // empty socket.
    while (got < CHUNK) {
      if (sent < CHUNK) sent += write(out.data() + sent, CHUNK - sent);
      got += read(in.data() + got, sent - got);
    }
  }
  // Counts each chunk once, though it is both written and read.
  state.SetBytesProcessed(state.iterations() * CHUNK);
}

void stream_tcp_quon(benchmark::State& state) {
  Tcp t = tcp_pair();
  stream_chunks(
      state,
      [&](const u8* p, usize n) {
        return t.client.write(Slice<const u8>::from_raw_parts(p, n)).unwrap();
      },
      [&](u8* p, usize n) { return t.server.read(Slice<u8>::from_raw_parts(p, n)).unwrap(); });
}

void stream_tcp_raw(benchmark::State& state) {
  Tcp t = tcp_pair();
  const int c = t.client.as_raw_fd(), s = t.server.as_raw_fd();
  // Uses the same loop as the quon case, so the two differ only in the calls inside the lambdas.
  stream_chunks(
      state, [&](const u8* p, usize n) { return usize(send(c, p, n, MSG_NOSIGNAL)); },
      [&](u8* p, usize n) { return usize(recv(s, p, n, 0)); });
}

void stream_socketpair_quon(benchmark::State& state) {
  // Both ends come already connected, with no listener, address or port.
  unet::UnixStream::Pair p = unet::UnixStream::pair().unwrap();
  stream_chunks(
      state,
      [&](const u8* d, usize n) {
        return p.first.write(Slice<const u8>::from_raw_parts(d, n)).unwrap();
      },
      [&](u8* d, usize n) { return p.second.read(Slice<u8>::from_raw_parts(d, n)).unwrap(); });
}

void stream_socketpair_raw(benchmark::State& state) {
  int fds[2];
  // Fails before the loop, so nothing is timed on bad descriptors.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) abort();
  stream_chunks(
      state, [&](const u8* d, usize n) { return usize(write(fds[0], d, n)); },
      [&](u8* d, usize n) { return usize(read(fds[1], d, n)); });
  // These are plain integers with no owner, so both ends are closed by hand.
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

// Registered by hand to give readable names; the part after the slash says which implementation
// ran.
BENCHMARK(parse_ipv4_quon)->Name("parse_ipv4/quon");
BENCHMARK(parse_ipv4_pton)->Name("parse_ipv4/inet_pton");
BENCHMARK(parse_ipv6_quon)->Name("parse_ipv6/quon");
BENCHMARK(parse_ipv6_pton)->Name("parse_ipv6/inet_pton");
BENCHMARK(display_ipv4_quon)->Name("display_ipv4/quon");
BENCHMARK(display_ipv4_ntop)->Name("display_ipv4/inet_ntop");
BENCHMARK(display_ipv6_quon)->Name("display_ipv6/quon");
BENCHMARK(display_ipv6_ntop)->Name("display_ipv6/inet_ntop");
BENCHMARK(ping_pong_quon)->Name("tcp_ping_pong_1b/quon");
BENCHMARK(ping_pong_raw)->Name("tcp_ping_pong_1b/raw_send_recv");
BENCHMARK(stream_tcp_quon)->Name("tcp_stream_64k/quon");
BENCHMARK(stream_tcp_raw)->Name("tcp_stream_64k/raw_send_recv");
BENCHMARK(stream_socketpair_quon)->Name("socketpair_stream_64k/quon");
BENCHMARK(stream_socketpair_raw)->Name("socketpair_stream_64k/raw_read_write");
