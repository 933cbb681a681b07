/*
 * Answers questions about paths from their attributes and lists directories by a wildcard search,
 * handing each entry's name to the caller as UTF-8.
 */
#include "platform/system.h"
#include "platform/windows/system_text.h"

bool entryExists(const std::string& path) {
  return ::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void listDirectory(const std::string& directory,
                   const std::function<void(std::string_view)>& visit) {
  std::string pattern = directory.empty() ? "." : directory;
  // After a bare colon no separator is added: "C:" becomes "C:*", the drive's current directory,
  // where "C:\*" would list its root.
  if (pattern.back() != '/' && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileW(systemPath(pattern).c_str(), &entry);
  // A directory that cannot be searched looks like an empty one: visit is not called.
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    visit(utf8Of(entry.cFileName));
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
}
