#include "platform/system.h"
#include "platform/windows/system_text.h"

int openDeviceForWriting(const std::string& path, bool createFile, SystemHandle& handle,
                         bool& isRegularFile) {
  // A regular file is written at its end, so its printouts come one after another.
  const HANDLE device = ::CreateFileW(
      systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      createFile ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    // A directory refuses to be opened for writing as access denied: said as what it is.
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return EISDIR;
    return errnoOf(error);
  }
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

int truncateFile(SystemHandle handle, int64_t length) {
  LARGE_INTEGER end{};
  end.QuadPart = length;
  const HANDLE file = windowsHandleOf(handle);
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
    return lastErrno();
  // Back to the end for the next printout's writes.
  end.QuadPart = 0;
  ::SetFilePointerEx(file, end, nullptr, FILE_END);
  return 0;
}
