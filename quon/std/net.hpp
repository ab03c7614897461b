// Networking: IP and socket addresses with their text forms, TCP and UDP
// sockets, and name resolution.
#pragma once

#include "quon/std/net/addr_parse_error.hpp"
#include "quon/std/net/display_buffer.hpp"
#include "quon/std/net/ip_addr.hpp"
#include "quon/std/net/socket_addr.hpp"
#include "quon/std/net/shutdown.hpp"
#include "quon/std/net/tcp.hpp"
#include "quon/std/net/to_socket_addrs.hpp"
#include "quon/std/net/udp.hpp"
