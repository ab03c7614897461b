/*
 * Turns an error kind into text by a direct table lookup. One row holds both the identifier and
 * the readable description, so the two lookup functions share the same index and cannot drift
 * apart.
 */
#include "quon/std/io/error/kind.hpp"

namespace quon::std::io::error {

namespace {
// Rows are positional: `name` comes first, then `description`, and swapping them in a row would
// still compile.
struct KindText {
  Str name;
  Str description;
};
// Indexed by the kind's number.
constexpr KindText KINDS[] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"FilesystemQuotaExceeded", "filesystem quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};
// Catches a missing or extra row: the table has 41 rows, so `Uncategorized` must be number 40 and
// stay the last kind. Two rows in the wrong order would still pass, so a new kind needs its row at
// the matching position.
static_assert(sizeof(KINDS) / sizeof(KINDS[0]) == static_cast<usize>(ErrorKind::Uncategorized) + 1);
}  // namespace

// There is no range check, so `kind` must be a declared enumerator. `TimedOut` gives "timed out"
// here and "TimedOut" from `debug_name`.
Str as_str(ErrorKind kind) { return KINDS[static_cast<u8>(kind)].description; }
Str debug_name(ErrorKind kind) { return KINDS[static_cast<u8>(kind)].name; }

}  // namespace quon::std::io::error
