/*
 * Sends standard output and standard error through writeAll; once prepareStandardOutput has run, a
 * reader that left ends the program.
 */
#include "platform/standard_output.h"

#include <unistd.h>

#include "platform/posix/descriptor.h"

void prepareStandardOutput() { setBrokenPipeEnds(true); }

void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text, noDeadline, false); }

int writeStandardOutput(const char* data, std::size_t size) {
  return writeAll(STDOUT_FILENO, {data, size}, noDeadline, false);
}
