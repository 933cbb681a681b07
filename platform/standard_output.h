#pragma once
#include <cstddef>

// Standard output for the export, written with large writes straight to the system's standard
// output, past the C library's buffer.

// Makes a reader that goes away end the program as a pipeline expects (on POSIX systems: by
// SIGPIPE, put at its default and unblocked).
void prepareStandardOutput();

// Writes all `size` bytes, tried again after a signal, after a short write and, where standard
// output does not wait, once there is room. Returns 0, or the errno of the write that failed.
int writeStandardOutput(const char* data, std::size_t size);
