/*
 * Closes a handle's descriptor, if open, and resets the caller's handle.
 */
#include <unistd.h>

#include "platform/posix/descriptor.h"

void closeHandle(SystemHandle& handle) {
  if (handle.isOpen()) ::close(descriptorOf(handle));
  handle = SystemHandle{};
}
