// `unicode_data`: Unicode character properties, from generated tables.
//
//     if (unicode_data::grapheme_extend::lookup(c)) ...
//     unicode_data::conversions::to_upper(U'ß');   // 'S', 'S'
#pragma once

#include "quon/core/unicode/unicode_data/conversions.hpp"
#include "quon/core/unicode/unicode_data/grapheme_extend.hpp"
#include "quon/core/unicode/unicode_data/properties.hpp"
