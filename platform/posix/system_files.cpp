/*
 * Opens files, tells their kind and size and reads them at given offsets, returning 0 or the
 * errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"

int openFileForReading(const char* path, SystemHandle& handle) {
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging.
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return errno;
  handle = handleOf(descriptor);
  return 0;
}

int fileStatus(SystemHandle handle, FileKind& kind, int64_t& size) {
  struct stat status {};
  if (::fstat(descriptorOf(handle), &status) != 0) return errno;
  kind = S_ISREG(status.st_mode)   ? FileKind::regular
         : S_ISDIR(status.st_mode) ? FileKind::directory
                                   : FileKind::other;
  size = status.st_size;
  return 0;
}

int readFileAt(SystemHandle handle, int64_t offset, char* destination, std::size_t count,
               std::size_t& got) {
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone; got may be less than
    // count, and 0 means end of file.
    const ssize_t bytesRead = ::pread(descriptorOf(handle), destination, count, offset);
    if (bytesRead >= 0) {
      got = static_cast<std::size_t>(bytesRead);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}
