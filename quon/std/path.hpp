// `std::path`: file-system paths as a type of their own, over OS strings.
// See path/path.hpp for `Path` and `PathBuf`, path/components.hpp for
// walking them.
#pragma once

#include "quon/std/path/component.hpp"
#include "quon/std/path/components.hpp"
#include "quon/std/path/path.hpp"
