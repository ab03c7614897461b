// `std::io`: errors, the stream interfaces and their shared algorithms,
// buffered readers and writers, in-memory and trivial streams, the standard
// streams.
//
//     using namespace quon::prelude;
//     namespace io = quon::std::io;
//     io::BufReader<io::SliceReader> in(io::SliceReader(Str("a\nb\n").as_bytes()));
//     String line;
//     usize n = 0;
//     while (in.read_line(line).unwrap() != 0) { n += 1; line.clear(); }
//     Vec<u8> bytes;
//     io::LineWriter<io::VecWriter> out(io::VecWriter{bytes});
//     io::write_fmt(out, "{} lines\n"_f, n).unwrap();
#pragma once

#include "quon/std/io/borrowed_buf.hpp"
#include "quon/std/io/buf_read.hpp"
#include "quon/std/io/buffered.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/impls.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/seek.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/io/util.hpp"
#include "quon/std/io/write.hpp"
