// UTF-8 validation of data-file text. Valid UTF-8 is what RFC 3629 allows:
// no overlong forms, no surrogate code points (U+D800..U+DFFF), nothing above
// U+10FFFF, no truncated sequences. ASCII runs are checked eight bytes at a
// time, so text that is mostly ASCII costs little.
#pragma once

#include <cstddef>
#include <string_view>

// The offset of the first byte that does not belong to a valid UTF-8
// sequence, or std::string_view::npos when the whole text is valid.
std::size_t FindInvalidUtf8(std::string_view text);
