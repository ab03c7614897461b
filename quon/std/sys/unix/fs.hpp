// `std::sys::unix::fs`: files, their metadata, directories and the path
// operations over the C library.
#pragma once

#include "quon/std/sys/unix/fs/file.hpp"
#include "quon/std/sys/unix/fs/file_attr.hpp"
#include "quon/std/sys/unix/fs/open_options.hpp"
#include "quon/std/sys/unix/fs/ops.hpp"
#include "quon/std/sys/unix/fs/dir.hpp"
#include "quon/std/sys/unix/fs/tree.hpp"
#include "quon/std/sys/unix/fs/read_dir.hpp"
#include "quon/std/sys/unix/fs/dir_builder.hpp"
