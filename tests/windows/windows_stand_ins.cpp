/*
 * Swaps Win32 handles and settings beneath the running process so that tests can steer its input,
 * output and environment. A redirection hands back the previous standard handle as an integer, and
 * restoreStream needs that same value to undo it. Calls with no counterpart here return false or
 * -1 and touch nothing.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/text/utf16.h"
#include "tests/system_stand_ins.h"

// Windows has no FIFOs, terminals or size limits in its file system: those calls say so, and the
// tests that need them are left out here (cmake/windows_left_out.cmake).

namespace {

std::wstring wide(const std::string& text) {
  const std::u16string converted = utf8ToUtf16(text);
  // wchar_t is 16 bits on Windows, so the units copy one for one; a character beyond U+FFFF stays
  // a surrogate pair of two.
  return std::wstring(converted.begin(), converted.end());
}

DWORD standardHandleOf(int stream) { return stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE; }

}  // namespace

// getenv reads the C runtime's own copy, which SetEnvironmentVariableW alone leaves unchanged,
// hence the second call.
void setEnvironment(const char* name, const char* value) {
  ::SetEnvironmentVariableW(wide(name).c_str(), value ? wide(value).c_str() : nullptr);
  ::_putenv_s(name, value ? value : "");
}

bool permissionsIgnored() { return false; }

bool refuseAllAccess(const std::string&) { return false; }

void makeReadsFail(SystemHandle& handle) {
  // The handle is made one of a directory, which every read refuses.
  ::CloseHandle(reinterpret_cast<HANDLE>(handle.value));
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE directory =
      ::CreateFileW(L".", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  handle.value = reinterpret_cast<std::intptr_t>(directory);
}

bool makeFifo(const std::string&) { return false; }
int openWithoutWaiting(const std::string&, bool) { return -1; }
long readSome(int, char*, std::size_t) { return -1; }
long writeSome(int, const char*, std::size_t) { return -1; }
void closeDescriptor(int) {}
int openTerminalPair(std::string&) { return -1; }
bool makeNonBlockingPipe(int&, int&) { return false; }

std::intptr_t redirectStream(int stream, const char* file, bool create) {
  const HANDLE opened =
      ::CreateFileW(wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    create ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  const HANDLE saved = ::GetStdHandle(standardHandleOf(stream));
  ::SetStdHandle(standardHandleOf(stream), opened);
  return reinterpret_cast<std::intptr_t>(saved);
}

// Changes nothing: the current handle comes back, so restoreStream finds current and saved equal
// and closes neither.
std::intptr_t redirectStreamTo(int stream, int) {
  return reinterpret_cast<std::intptr_t>(::GetStdHandle(standardHandleOf(stream)));
}

void restoreStream(int stream, std::intptr_t saved) {
  const HANDLE current = ::GetStdHandle(standardHandleOf(stream));
  ::SetStdHandle(standardHandleOf(stream), reinterpret_cast<HANDLE>(saved));
  // Closes what redirectStream opened, once the stream no longer uses it.
  if (current != reinterpret_cast<HANDLE>(saved)) ::CloseHandle(current);
}

bool limitFileSize(long long) { return false; }
