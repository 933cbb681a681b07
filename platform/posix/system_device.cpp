#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"

int openDeviceForWriting(const std::string& path, bool createFile, SystemHandle& handle,
                         bool& isRegularFile) {
  // A printer that goes away mid-printout must fail the write with EPIPE, not end the program.
  setBrokenPipeEnds(false);
  // Non-blocking, so a device or FIFO that nobody serves fails here or within a byte's bounded
  // wait instead of hanging; O_NOCTTY keeps a terminal device from becoming ours. O_APPEND puts
  // a regular file's printouts one after another; a device ignores it.
  const int flags =
      O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (createFile ? O_CREAT : 0);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  struct stat status {};
  isRegularFile = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  handle = handleOf(descriptor);
  return 0;
}

int writeDevice(SystemHandle handle, const char* bytes, std::size_t size, std::size_t& written) {
  for (;;) {
    const ssize_t count = ::write(descriptorOf(handle), bytes, size);
    if (count >= 0) {
      written = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno == EINTR) continue;
    written = 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return errno;
  }
}

void waitForDevice(SystemHandle handle, int milliseconds) {
  pollfd ready{descriptorOf(handle), POLLOUT, 0};
  ::poll(&ready, 1, milliseconds);
}

int truncateFile(SystemHandle handle, int64_t length) {
  while (::ftruncate(descriptorOf(handle), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}
