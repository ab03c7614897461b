// `alloc::boxed`: values and spans owned on the heap.
//
//     struct Point { i32 x, y; };
//     Box<Point> p = Box<Point>::make(1, 2);
//     BoxedSlice<u64> s = Vec<u64>::with_capacity(8).into_boxed_slice();
//     BoxedStr name = BoxedStr::from("quon");
#pragma once

#include "quon/alloc/boxed/box.hpp"
#include "quon/alloc/boxed/slice.hpp"
#include "quon/alloc/boxed/str.hpp"
#include "quon/alloc/boxed/string_error.hpp"
