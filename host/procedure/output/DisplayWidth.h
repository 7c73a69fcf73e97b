// The width of a text on a terminal, in columns: what the text renderer pads
// and aligns by. An East Asian wide or fullwidth character takes two columns,
// a combining mark or a zero-width format character none, every other
// character one. Bytes that are not valid UTF-8 count one column each.
#pragma once

#include <string_view>

// The columns of one code point (0, 1 or 2).
int CodePointDisplayWidth(char32_t codePoint);
// The columns of a UTF-8 text.
int TextDisplayWidth(std::string_view text);
