#pragma once
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as names from outside the program come in: file names from the command line and the
// file system, which may hold any bytes.

// The character that starts at `index`, and `index` moved past it; nullopt when the bytes there
// are not well-formed UTF-8 (overlong, a surrogate, past U+10FFFF, cut short), and then `index`
// moves past the first byte alone.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& index);

// `name` as it may stand in a line on standard error: control characters (C0, DEL and C1) and
// bytes of broken UTF-8 become \xHH, one escape per byte; everything else is kept as it is, so
// no name can move the cursor or change the terminal's state.
std::string escapeName(std::string_view name);
