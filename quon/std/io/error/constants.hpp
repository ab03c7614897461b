// The library's constant errors: static records that never allocate.
//
//     #include "quon/std/io/error.hpp"
//     io::Result<void> fail() {
//       return Err(io::Error::from_static_message(io::error::constants::WRITE_ALL_EOF));
//     }
//
// Every fixed error the library returns is one of these; the records are
// defined in constants.cpp, each beside its message.
#pragma once

#include "quon/config.hpp"
#include "quon/std/io/error/repr_bitpacked.hpp"

namespace quon::std::io::error::constants {

// Streams and buffers.
extern QUON_EXPORT const SimpleMessage READ_EXACT_EOF;       // "failed to fill whole buffer"
extern QUON_EXPORT const SimpleMessage WRITE_ALL_EOF;        // "failed to write whole buffer"
extern QUON_EXPORT const SimpleMessage FORMATTER_ERROR;      // "formatter error"
extern QUON_EXPORT const SimpleMessage INVALID_UTF8;         // "stream did not contain valid UTF-8"
extern QUON_EXPORT const SimpleMessage BUFFERED_WRITE_ZERO;  // "failed to write the buffered data"
extern QUON_EXPORT const SimpleMessage NUL_IN_DATA;          // "data provided contains a nul byte"

// Files, directories and processes.
extern QUON_EXPORT const SimpleMessage
    NUL_IN_FILE_NAME;  // "file name contained an unexpected NUL byte"
extern QUON_EXPORT const SimpleMessage
    COPY_SOURCE_NOT_FILE;  // "the source path is neither a regular file nor ..."
extern QUON_EXPORT const SimpleMessage CREATE_DIR_ALL_FAILED;  // "failed to create whole tree"
extern QUON_EXPORT const SimpleMessage
    COPY_ONTO_ITSELF;  // "the source and destination are the same file"
extern QUON_EXPORT const SimpleMessage
    NO_CREATION_TIME;  // "creation time is not available for the filesystem"
extern QUON_EXPORT const SimpleMessage
    EMPTY_PATH_NOT_ABSOLUTE;                               // "cannot make an empty path absolute"
extern QUON_EXPORT const SimpleMessage NUL_IN_SPAWN_DATA;  // "nul byte found in provided data"
extern QUON_EXPORT const SimpleMessage
    KILL_EXITED_PROCESS;  // "invalid argument: can't kill an exited process"
extern QUON_EXPORT const SimpleMessage TOO_MANY_GROUPS;  // "too many supplementary groups"
extern QUON_EXPORT const SimpleMessage
    UNKNOWN_PARALLELISM;  // "The number of hardware threads is not known ..."

// Networking.
extern QUON_EXPORT const SimpleMessage INVALID_ADDRESS_FAMILY;  // "invalid argument"
extern QUON_EXPORT const SimpleMessage INVALID_SOCKET_ADDRESS;  // "invalid socket address"
extern QUON_EXPORT const SimpleMessage INVALID_PORT;            // "invalid port value"
extern QUON_EXPORT const SimpleMessage NO_ADDRESSES;       // "could not resolve to any addresses"
extern QUON_EXPORT const SimpleMessage NO_SEND_ADDRESS;    // "no addresses to send data to"
extern QUON_EXPORT const SimpleMessage ZERO_TIMEOUT;       // "cannot set a 0 duration timeout"
extern QUON_EXPORT const SimpleMessage CONNECT_TIMED_OUT;  // "connection timed out"
extern QUON_EXPORT const SimpleMessage NO_ERROR_AFTER_POLLHUP;  // "no error set after POLLHUP"
extern QUON_EXPORT const SimpleMessage
    NUL_IN_SOCKET_PATH;  // "paths must not contain interior null bytes"
extern QUON_EXPORT const SimpleMessage SOCKET_PATH_TOO_LONG;  // "path must be shorter than SUN_LEN"
extern QUON_EXPORT const SimpleMessage
    EMPTY_SOCKET_PATH;  // "cannot bind a socket to the empty path"
extern QUON_EXPORT const SimpleMessage
    NOT_A_UNIX_SOCKET;  // "file descriptor did not correspond to a Unix socket"

}  // namespace quon::std::io::error::constants
