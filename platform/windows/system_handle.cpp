/*
 * Closes an open handle and resets the caller's variable to a default SystemHandle.
 */
#include "platform/system.h"
#include "platform/windows/system_text.h"

void closeHandle(SystemHandle& handle) {
  if (handle.isOpen()) ::CloseHandle(windowsHandleOf(handle));
  handle = SystemHandle{};
}
