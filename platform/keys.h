#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The key decoder: turns the bytes a terminal sends into console keys. A key is one character
// (its code page 437 code), or two characters: code 0 and a PC scan code. Pure, so every
// terminal's sequences can be checked in tests without a terminal.

// A key typed as a character that code page 437 lacks: two zero bytes. It matches no command and
// no typed character, so the command loop beeps at it and the line entry refuses it.
inline const std::string keyWithoutCode(2, '\0');

// Decodes the keys at the front of `bytes` and appends them to `keys`. Returns how many bytes were
// used. A sequence cut off at the end stays unused so the caller can wait for the rest, unless
// `timedOut` says nothing more came within the escape delay: then everything is used, and a lone
// ESC becomes the Escape key. Bytes that make no key (unknown sequences, broken UTF-8) are used
// without a key.
std::size_t decodeKeys(std::string_view bytes, bool timedOut, std::vector<std::string>& keys);
