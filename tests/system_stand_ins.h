#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system_handle.h"

// What the tests need of the system beyond the program's own seam (platform/system.h): stand-ins
// for devices, a failing disk and a full one, and the process's own settings. One half a system:
// tests/posix/posix_stand_ins.cpp and tests/windows/windows_stand_ins.cpp. Where a system has no
// such thing the call says so (false, -1), and the tests that need it are left out there by name,
// with the reason, when the build is configured (cmake/windows_left_out.cmake).

// Sets the environment variable `name` to `value`, or removes it where `value` is null.
void setEnvironment(const char* name, const char* value);

// True when file permissions refuse this process nothing (root on a POSIX system).
bool permissionsIgnored();
// Takes every permission on the file at `path` away. False where the system cannot.
bool refuseAllAccess(const std::string& path);

// Makes every later read of the open file `handle` fail, as on a disk that fails.
void makeReadsFail(SystemHandle& handle);

// A FIFO at `path`. False where the system has none in its file system.
bool makeFifo(const std::string& path);
// Opens `path` for reading or writing without waiting for the other end: a descriptor, or -1.
int openWithoutWaiting(const std::string& path, bool forWriting);
// One read or write of up to `size` bytes: the count, or -1 (nothing there, or room for nothing).
long readSome(int descriptor, char* bytes, std::size_t size);
long writeSome(int descriptor, const char* bytes, std::size_t size);
void closeDescriptor(int descriptor);
// A terminal whose controlling side is returned (or -1 where there is none), its path in `path`.
int openTerminalPair(std::string& path);
// A pipe whose writing end never waits: false where there is none.
bool makeNonBlockingPipe(int& readEnd, int& writeEnd);

// Points standard output (1) or standard error (2) at `file`, made afresh when `create`, until
// restoreStream(`stream`, what this returned).
std::intptr_t redirectStream(int stream, const char* file, bool create);
// Points standard output (1) or standard error (2) at the open `descriptor`, as redirectStream.
std::intptr_t redirectStreamTo(int stream, int descriptor);
void restoreStream(int stream, std::intptr_t saved);

// Lets the files this process writes grow to `bytes` at most, a write past it failing as on a full
// disk (EFBIG), until the limit is put back with `bytes` negative. False where there is no limit.
bool limitFileSize(long long bytes);
