// `unicode_data`: Unicode character properties, from generated tables.
//
//     bool mark = unicode_data::grapheme_extend::lookup(U'\u0301');   // true
//     auto upper = unicode_data::conversions::to_upper(U'ß');         // 'S', 'S'
#pragma once

#include "quon/core/unicode/unicode_data/conversions.hpp"
#include "quon/core/unicode/unicode_data/grapheme_extend.hpp"
#include "quon/core/unicode/unicode_data/properties.hpp"
