#pragma once
#include <string_view>

#include "platform/system.h"

// A SystemHandle on these systems holds a file descriptor.

inline int descriptorOf(SystemHandle handle) { return static_cast<int>(handle.value); }
inline SystemHandle handleOf(int descriptor) { return SystemHandle{descriptor}; }

// No deadline for writeAll: it waits for room however long it takes.
inline constexpr long long noDeadline = -1;

// The one loop that writes a whole buffer: writes all of `bytes` to `descriptor`, again after a
// signal and after a short write. Where the descriptor takes nothing just now it waits for room,
// until `deadline` (clockMilliseconds) at the latest. With `byteByByte` it waits for room before
// every byte and writes one at a time, so that no write can block on a terminal that stopped
// reading (O_NONBLOCK is no way: the tty's open file is the shell's too). Returns 0, the errno of
// the write that failed, ETIMEDOUT when the deadline passed, or EPIPE when the descriptor can take
// nothing more. Safe in a signal handler.
int writeAll(int descriptor, std::string_view bytes, long long deadline, bool byteByByte);

// What a write to a pipe or socket whose reader has gone does: with `ends`, it ends the program,
// as it ends a filter in a pipeline (the export); otherwise the write fails with EPIPE for the
// caller to report (the terminal, the printer, the spooler's connection). The one place that
// sets SIGPIPE.
void setBrokenPipeEnds(bool ends);
