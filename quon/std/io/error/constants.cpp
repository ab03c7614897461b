/*
 * Defines the constant errors, each pairing a kind with a fixed message.
 * `Error::from_static_message` packs only the address of a record, and `kind()` and the text
 * functions read through it later, so the records need static storage and must stay unchanged. The
 * header has to be included here: its `extern` declarations give these `const` objects external
 * linkage, which they would otherwise lack.
 */
#include "quon/std/io/error/constants.hpp"

namespace quon::std::io::error::constants {

using K = ErrorKind;

const SimpleMessage READ_EXACT_EOF{K::UnexpectedEof, "failed to fill whole buffer"};
// Shares the kind `WriteZero` with `BUFFERED_WRITE_ZERO`, so code that looks only at `kind()`
// cannot tell the two apart; the message can.
const SimpleMessage WRITE_ALL_EOF{K::WriteZero, "failed to write whole buffer"};
const SimpleMessage FORMATTER_ERROR{K::Uncategorized, "formatter error"};
const SimpleMessage INVALID_UTF8{K::InvalidData, "stream did not contain valid UTF-8"};
const SimpleMessage BUFFERED_WRITE_ZERO{K::WriteZero, "failed to write the buffered data"};
// The `Error` constructor that takes a `NulError` uses this record. The other NUL records differ
// from it in wording, not in kind.
const SimpleMessage NUL_IN_DATA{K::InvalidInput, "data provided contains a nul byte"};

const SimpleMessage NUL_IN_FILE_NAME{K::InvalidInput, "file name contained an unexpected NUL byte"};
const SimpleMessage COPY_SOURCE_NOT_FILE{
    K::InvalidInput, "the source path is neither a regular file nor a symlink to a regular file"};
const SimpleMessage CREATE_DIR_ALL_FAILED{K::Uncategorized, "failed to create whole tree"};
const SimpleMessage COPY_ONTO_ITSELF{K::InvalidInput,
                                     "the source and destination are the same file"};
const SimpleMessage NO_CREATION_TIME{K::Unsupported,
                                     "creation time is not available for the filesystem"};
const SimpleMessage EMPTY_PATH_NOT_ABSOLUTE{K::InvalidInput, "cannot make an empty path absolute"};
const SimpleMessage NUL_IN_SPAWN_DATA{K::InvalidInput, "nul byte found in provided data"};
const SimpleMessage KILL_EXITED_PROCESS{K::InvalidInput,
                                        "invalid argument: can't kill an exited process"};
const SimpleMessage TOO_MANY_GROUPS{K::InvalidInput, "too many supplementary groups"};
const SimpleMessage UNKNOWN_PARALLELISM{
    K::NotFound, "The number of hardware threads is not known for the target platform"};

// The text does not mention the address family, so a printed error shows just "invalid argument".
const SimpleMessage INVALID_ADDRESS_FAMILY{K::InvalidInput, "invalid argument"};
const SimpleMessage INVALID_SOCKET_ADDRESS{K::InvalidInput, "invalid socket address"};
const SimpleMessage INVALID_PORT{K::InvalidInput, "invalid port value"};
const SimpleMessage NO_ADDRESSES{K::InvalidInput, "could not resolve to any addresses"};
const SimpleMessage NO_SEND_ADDRESS{K::InvalidInput, "no addresses to send data to"};
const SimpleMessage ZERO_TIMEOUT{K::InvalidInput, "cannot set a 0 duration timeout"};
// Reports `TimedOut` through `kind()`, yet `raw_os_error()` gives None because no operating-system
// code is stored.
const SimpleMessage CONNECT_TIMED_OUT{K::TimedOut, "connection timed out"};
const SimpleMessage NO_ERROR_AFTER_POLLHUP{K::Uncategorized, "no error set after POLLHUP"};
const SimpleMessage NUL_IN_SOCKET_PATH{K::InvalidInput,
                                       "paths must not contain interior null bytes"};
const SimpleMessage SOCKET_PATH_TOO_LONG{K::InvalidInput, "path must be shorter than SUN_LEN"};
const SimpleMessage EMPTY_SOCKET_PATH{K::InvalidInput, "cannot bind a socket to the empty path"};
const SimpleMessage NOT_A_UNIX_SOCKET{K::InvalidInput,
                                      "file descriptor did not correspond to a Unix socket"};

}  // namespace quon::std::io::error::constants
