#pragma once
#include <cstddef>

// Standard output for the export, written with large writes straight to descriptor 1.

// Puts SIGPIPE at its default and unblocked, so that a reader that goes away ends the program
// by that signal, as a pipeline expects.
void prepareStandardOutput();

// Writes all `size` bytes, tried again after a signal, after a short write and, on a
// non-blocking descriptor, once there is room. Returns 0, or the errno of the write that failed.
int writeStandardOutput(const char* data, std::size_t size);
