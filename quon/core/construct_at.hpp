// `::std::construct_at` and `::std::destroy`, the only ways to build and end
// objects in place in constant evaluation, without the rest of `<memory>`,
// which alone costs about half a second of every compile that includes it.
#pragma once

#if __has_include(<bits/stl_construct.h>)
#include <bits/stl_construct.h>  // where libstdc++ defines the two
#else
#include <memory>
#endif
