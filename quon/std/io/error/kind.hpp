// `ErrorKind`: the closed list of I/O error categories, stored in one byte.
//
//     ErrorKind k = ErrorKind::NotFound;      // what `io::Error::kind` gives
//     if (k == ErrorKind::NotFound) use(k);
//     String a = format("{}"_f, ErrorKind::WouldBlock);        // "operation would block"
//     String b = format("{:?}"_f, ErrorKind::WouldBlock);      // "WouldBlock"
//
// The numbers are part of the packed error representation; never reorder.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"

namespace quon::std::io::error {

enum class ErrorKind : u8 {
  NotFound = 0,
  PermissionDenied = 1,
  ConnectionRefused = 2,
  ConnectionReset = 3,
  HostUnreachable = 4,
  NetworkUnreachable = 5,
  ConnectionAborted = 6,
  NotConnected = 7,
  AddrInUse = 8,
  AddrNotAvailable = 9,
  NetworkDown = 10,
  BrokenPipe = 11,
  AlreadyExists = 12,
  WouldBlock = 13,
  NotADirectory = 14,
  IsADirectory = 15,
  DirectoryNotEmpty = 16,
  ReadOnlyFilesystem = 17,
  FilesystemLoop = 18,
  StaleNetworkFileHandle = 19,
  InvalidInput = 20,
  InvalidData = 21,
  TimedOut = 22,
  WriteZero = 23,
  StorageFull = 24,
  NotSeekable = 25,
  FilesystemQuotaExceeded = 26,
  FileTooLarge = 27,
  ResourceBusy = 28,
  ExecutableFileBusy = 29,
  Deadlock = 30,
  CrossesDevices = 31,
  TooManyLinks = 32,
  InvalidFilename = 33,
  ArgumentListTooLong = 34,
  Interrupted = 35,
  Unsupported = 36,
  UnexpectedEof = 37,
  OutOfMemory = 38,
  Other = 39,
  // Operating-system errors without a kind of their own; not for programs.
  Uncategorized = 40,
};

// The description, "entity not found" for `NotFound`: the Display text.
QUON_EXPORT Str as_str(ErrorKind kind);
// The variant's name, "NotFound": the Debug text.
QUON_EXPORT Str debug_name(ErrorKind kind);

}  // namespace quon::std::io::error

namespace quon::core::fmt {
template <>
struct Display<::quon::std::io::error::ErrorKind> {
  static Result fmt(::quon::std::io::error::ErrorKind kind, Formatter& f) {
    return f.pad(::quon::std::io::error::as_str(kind));
  }
};
template <>
struct Debug<::quon::std::io::error::ErrorKind> {
  static Result fmt(::quon::std::io::error::ErrorKind kind, Formatter& f) {
    return f.write_str(::quon::std::io::error::debug_name(kind));
  }
};
}  // namespace quon::core::fmt
