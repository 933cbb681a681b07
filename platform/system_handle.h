#pragma once
#include <cstdint>

// An open file or device, as the system's half of platform/ alone knows it (platform/system.h):
// a descriptor on POSIX systems, a HANDLE on Windows; -1 is neither.
struct SystemHandle {
  std::intptr_t value = -1;
  bool isOpen() const { return value != -1; }
};
