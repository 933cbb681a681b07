/*
 * Writes bytes to a descriptor until all are taken or an errno comes back, polling for room up to
 * a deadline, and sets whether a broken pipe ends the process or just fails the write with EPIPE.
 */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/descriptor.h"

namespace {

// Waits until `descriptor` can take a byte: 0 then, ETIMEDOUT once `deadline` has passed, EPIPE
// when it can take nothing more.
int waitForRoom(int descriptor, long long deadline) {
  for (;;) {
    // A negative timeout makes poll wait forever, so a deadline passed 30 ms ago gives 0, not -30:
    // one last look without waiting.
    const long long left =
        deadline == noDeadline ? -1 : std::max(deadline - clockMilliseconds(), 0LL);
    pollfd output{descriptor, POLLOUT, 0};
    const int ready = ::poll(&output, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR && left != 0) continue;
    if (ready < 0) return errno == EINTR ? ETIMEDOUT : errno;
    if (ready == 0) return ETIMEDOUT;
    return (output.revents & POLLOUT) != 0 ? 0 : EPIPE;
  }
}

}  // namespace

int writeAll(int descriptor, std::string_view bytes, long long deadline, bool byteByByte) {
  while (!bytes.empty()) {
    // Waiting before each single byte keeps even a blocking descriptor within the deadline.
    if (byteByByte)
      if (const int error = waitForRoom(descriptor, deadline)) return error;
    const ssize_t written = ::write(descriptor, bytes.data(), byteByByte ? 1 : bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (!byteByByte)
      if (const int error = waitForRoom(descriptor, deadline)) return error;
  }
  return 0;
}

void setBrokenPipeEnds(bool ends) {
  struct sigaction action {};
  action.sa_handler = ends ? SIG_DFL : SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
  if (!ends) return;
  // Restoring the default action is not enough: while blocked, the signal would stay pending and
  // not end the process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
}
