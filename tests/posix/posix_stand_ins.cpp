/*
 * Wraps POSIX calls in plain functions with which tests set up failing files, FIFOs, terminals,
 * pipes and redirected streams. Most pass the system's result straight back, so a negative
 * descriptor or count means failure. Redirecting a stream and limiting the file size change the
 * whole process, and each needs its matching call to undo it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "tests/system_stand_ins.h"

void setEnvironment(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

bool permissionsIgnored() { return ::geteuid() == 0; }

bool refuseAllAccess(const std::string& path) { return ::chmod(path.c_str(), 0) == 0; }

// The handle keeps its number while the file behind it is exchanged, so its owner still reads and
// closes it as before.
void makeReadsFail(SystemHandle& handle) {
  // The descriptor is made to name a directory, which every read refuses.
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::dup2(directory, static_cast<int>(handle.value));
  ::close(directory);
}

bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// With O_NONBLOCK a FIFO opens for reading at once, but opening it for writing fails with ENXIO
// while nobody has it open for reading.
int openWithoutWaiting(const std::string& path, bool forWriting) {
  return ::open(path.c_str(), (forWriting ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
}

long readSome(int descriptor, char* bytes, std::size_t size) {
  return ::read(descriptor, bytes, size);
}

long writeSome(int descriptor, const char* bytes, std::size_t size) {
  return ::write(descriptor, bytes, size);
}

void closeDescriptor(int descriptor) { ::close(descriptor); }

int openTerminalPair(std::string& path) {
  const int controlling = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controlling < 0) return -1;
  ::grantpt(controlling);
  ::unlockpt(controlling);
  path = ::ptsname(controlling);
  return controlling;
}

bool makeNonBlockingPipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}

std::intptr_t redirectStream(int stream, const char* file, bool create) {
  const int descriptor =
      create ? ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600) : ::open(file, O_WRONLY);
  const std::intptr_t saved = redirectStreamTo(stream, descriptor);
  ::close(descriptor);
  return saved;
}

// The returned duplicate is the one way back to the old target; restoreStream puts it in place and
// closes it.
std::intptr_t redirectStreamTo(int stream, int descriptor) {
  const int saved = ::dup(stream);
  ::dup2(descriptor, stream);
  return saved;
}

void restoreStream(int stream, std::intptr_t saved) {
  ::dup2(static_cast<int>(saved), stream);
  ::close(static_cast<int>(saved));
}

// A negative count puts back what the last limiting call saved, so it must follow one. Two
// limiting calls in a row would save the first limit as the original.
bool limitFileSize(long long bytes) {
  static rlimit original{};
  static void (*originalHandler)(int) = SIG_DFL;
  if (bytes < 0) {
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, originalHandler);
    return true;
  }
  ::getrlimit(RLIMIT_FSIZE, &original);
  // A write past the limit fails with EFBIG rather than ending the process.
  originalHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = original;
  // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  return ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}
