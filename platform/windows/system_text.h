#pragma once
#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/system_handle.h"
#include "platform/text/utf16.h"

// What every file of this folder shares: names between the program's UTF-8 and the system's
// UTF-16, the system's failures as errno values, and handles in and out of SystemHandle.

inline HANDLE windowsHandleOf(SystemHandle handle) {
  return reinterpret_cast<HANDLE>(handle.value);
}
inline SystemHandle systemHandleOf(HANDLE handle) {
  return SystemHandle{reinterpret_cast<std::intptr_t>(handle)};
}

// Names between the program's UTF-8 and the system's UTF-16 (wchar_t is char16_t's size here).
inline std::wstring wideOf(std::string_view text) {
  const std::u16string wide = utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}
inline std::string utf8Of(std::wstring_view text) {
  return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

// A file name for the system's calls: UTF-16, and past the old length limit of a path in its long
// form (\\?\C:\... or \\?\UNC\server\...), which takes no relative parts, so made absolute first.
inline std::wstring systemPath(std::string_view path) {
  std::wstring wide = wideOf(path);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
    return wide;
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The errno value that stands for the system's reason `error`.
inline int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    // Another program holds the file open, or a part of it locked, and shares it with nobody:
    // a reason of its own (systemReason), not a refusal of the user's rights.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return ENXIO;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
  }
}

inline int lastErrno() { return errnoOf(::GetLastError()); }

// Writes `text` (UTF-8) to standard error: a console gets it as UTF-16, so it shows whatever the
// code page; a pipe or file the bytes. False when not all went out.
inline bool writeErrorText(std::string_view text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(error, &mode)) {
    const std::wstring wide = wideOf(text);
    DWORD written = 0;
    return ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) != 0;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0)
      return false;
    text.remove_prefix(written);
  }
  return true;
}
