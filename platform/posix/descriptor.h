#pragma once
#include "platform/system.h"

// A SystemHandle on these systems holds a file descriptor.

inline int descriptorOf(SystemHandle handle) { return static_cast<int>(handle.value); }
inline SystemHandle handleOf(int descriptor) { return SystemHandle{descriptor}; }
