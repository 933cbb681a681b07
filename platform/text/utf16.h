#pragma once
#include <string>
#include <string_view>

// Names between the Windows system's UTF-16 (the command line, file names, the console) and the
// program's UTF-8. The system's names are any 16-bit units, a lone half of a surrogate pair
// included: such a half becomes the three bytes UTF-8's rule gives it (which are not UTF-8, so
// escapeName shows them escaped) and comes back as itself, so every name the system gives can be
// opened again.

// `text` as UTF-8, its lone surrogate halves as above.
std::string utf16ToUtf8(std::u16string_view text);

// `text` as UTF-16: characters and the three-byte forms of lone halves as they were; each broken
// sequence (as readUtf8 tells them apart; none comes from utf16ToUtf8) as U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
