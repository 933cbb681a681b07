/*
 * Opens files for reading, tells their kind and size, and reads them at given offsets. Each
 * function returns 0 or an errno value and sets its results only on success, so callers check the
 * return value first.
 */
#include "platform/system.h"
#include "platform/windows/system_text.h"

int openFileForReading(const char* path, SystemHandle& handle) {
  // Shared for reading, writing and deleting, so the program never stands in the way of whoever
  // keeps the catalog up to date; backup semantics let a directory open, to be refused as one.
  const HANDLE file = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastErrno();
  handle = systemHandleOf(file);
  return 0;
}

int fileStatus(SystemHandle handle, FileKind& kind, int64_t& size) {
  const HANDLE file = windowsHandleOf(handle);
  // Pipes and consoles have no size to ask for, so they succeed as other with size 0.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    kind = FileKind::other;
    size = 0;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return lastErrno();
  kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::directory
                                                                   : FileKind::regular;
  size = (static_cast<int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return 0;
}

int readFileAt(SystemHandle handle, int64_t offset, char* destination, std::size_t count,
               std::size_t& got) {
  // The offset travels with the call, split into two 32-bit halves, so a read does not depend on
  // where an earlier one left off.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD bytesRead = 0;
  // One call asks for at most 1 GiB, which fits a DWORD; a larger count comes back short, so go by
  // got.
  const DWORD wanted = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
  if (!::ReadFile(windowsHandleOf(handle), destination, wanted, &bytesRead, &at)) {
    const DWORD error = ::GetLastError();
    // A read starting at or past the end fails with this error; it is reported as success with got
    // 0.
    if (error != ERROR_HANDLE_EOF) return errnoOf(error);
    bytesRead = 0;
  }
  got = bytesRead;
  return 0;
}
