// `io::buffered`: `BufReader`, `BufWriter` and `LineWriter`, which put a
// memory buffer between a program and a stream.
#pragma once

#include "quon/std/io/buffered/buf_reader.hpp"
#include "quon/std/io/buffered/buf_writer.hpp"
#include "quon/std/io/buffered/line_writer.hpp"
#include "quon/std/io/buffered/line_writer_shim.hpp"

namespace quon::std::io {
using buffered::BufReader;
using buffered::BufWriter;
using buffered::IntoInnerError;
using buffered::LineWriter;
using buffered::LineWriterShim;
using buffered::WriterPanicked;
}  // namespace quon::std::io
