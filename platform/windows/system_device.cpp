#include "platform/system.h"
#include "platform/windows/system_text.h"

int openDeviceForWriting(const std::string& path, SystemHandle& handle, bool& isRegularFile) {
  // Never created: a name that leads nowhere fails. A regular file is written at its end, so its
  // printouts come one after another.
  const HANDLE device =
      ::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) return lastErrno();
  isRegularFile = ::GetFileType(device) == FILE_TYPE_DISK;
  if (isRegularFile) {
    LARGE_INTEGER end{};
    ::SetFilePointerEx(device, end, nullptr, FILE_END);
  } else if (::GetFileType(device) == FILE_TYPE_CHAR) {
    // A serial or parallel port: a write that the device does not take within a moment returns
    // short, so the program's own deadline decides, as for a device that takes nothing.
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = 100;
    ::SetCommTimeouts(device, &timeouts);  // fails harmlessly on a device with no such setting
  }
  handle = systemHandleOf(device);
  return 0;
}

int writeDevice(SystemHandle handle, const char* bytes, std::size_t size, std::size_t& written) {
  DWORD count = 0;
  const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
  if (!::WriteFile(windowsHandleOf(handle), bytes, chunk, &count, nullptr)) {
    written = 0;
    const DWORD error = ::GetLastError();
    if (error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT) return 0;
    if (error == ERROR_NOT_READY) return EIO;
    return errnoOf(error);
  }
  written = count;
  return 0;
}

void waitForDevice(SystemHandle, int milliseconds) {
  // A port says nothing of when it will take more: look again shortly.
  ::Sleep(static_cast<DWORD>(milliseconds < 10 ? milliseconds : 10));
}
