// `unicode_data`: Unicode character properties, from generated tables.
//
//     if (unicode_data::grapheme_extend::lookup(c)) ...
#pragma once

#include "quon/core/unicode/unicode_data/grapheme_extend.hpp"
