// Which halves of a connection `shutdown` closes.
#pragma once

#include <sys/socket.h>

#include "quon/core/fmt.hpp"

namespace quon::std::net {

// Gives the direction argument of the socket call `shutdown` its own type, with the platform's
// SHUT_ values as enumerators, so a cast to `int` yields the C argument.
enum class Shutdown : int { Read = SHUT_RD, Write = SHUT_WR, Both = SHUT_RDWR };

}  // namespace quon::std::net

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::net::Shutdown> {
  static Result fmt(const ::quon::std::net::Shutdown& how, Formatter& f) {
    switch (how) {
      case ::quon::std::net::Shutdown::Read: return f.write_str("Read");
      case ::quon::std::net::Shutdown::Write: return f.write_str("Write");
      case ::quon::std::net::Shutdown::Both: break;
    }
    // Reached by `break`, so that every path returns.
    return f.write_str("Both");
  }
};
}  // namespace quon::core::fmt
