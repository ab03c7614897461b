// Local-domain sockets: addresses, listeners, streams and datagrams.
#pragma once

#include "quon/std/os/unix/net/addr.hpp"
#include "quon/std/os/unix/net/datagram.hpp"
#include "quon/std/os/unix/net/listener.hpp"
#include "quon/std/os/unix/net/stream.hpp"
