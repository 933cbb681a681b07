#include "platform/catalog_location.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace {

bool isCatalogNameInSomeCase(std::string_view name) {
  const std::string_view wanted = catalogFileName;
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != wanted[i]) return false;
  }
  return true;
}

// `name` in `directory`, "" standing for the current one.
std::string entryPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The catalog's entry in `directory` ("" for the current one), by the rules of findCatalog.
std::string catalogIn(const std::string& directory) {
  const std::string exact = entryPath(directory, catalogFileName);
  struct stat status {};
  // Any entry of that name counts, even one that cannot be opened: its failure is reported then.
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return exact;
  std::string first;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (isCatalogNameInSomeCase(name) && (first.empty() || name < first)) first = name;
  }
  ::closedir(listing);
  return first.empty() ? exact : entryPath(directory, first);
}

}  // namespace

std::string findCatalog(const std::optional<std::string>& named) {
  if (!named) return catalogIn("");
  struct stat status {};
  if (::stat(named->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return catalogIn(*named);
  return *named;
}
