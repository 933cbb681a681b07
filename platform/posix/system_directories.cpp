/*
 * Tells what a path names and hands a directory's entries to a callback; a failed call counts as
 * absence.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "platform/system.h"

bool entryExists(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling symbolic link still exists here.
  return ::lstat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void listDirectory(const std::string& directory,
                   const std::function<void(std::string_view)>& visit) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) visit(entry->d_name);
  ::closedir(listing);
}
