#pragma once
#include <cstddef>
#include <string_view>

// Standard output for the export, written with large writes straight to the system's standard
// output, past the C library's buffer.

// Makes a reader that goes away end the program as a pipeline expects (on POSIX systems: by
// SIGPIPE, put at its default and unblocked).
void prepareStandardOutput();

// Writes all `size` bytes, tried again after a signal, after a short write and, where standard
// output does not wait, once there is room. Returns 0, or the errno of the write that failed.
int writeStandardOutput(const char* data, std::size_t size);

// Writes `text` (UTF-8) to standard error, whole and at once: a console gets its characters
// whatever its code page (on Windows as UTF-16), a pipe or file the bytes. Failures are ignored:
// nothing is left to tell them to.
void writeStandardError(std::string_view text);
