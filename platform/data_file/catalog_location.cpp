#include "platform/data_file/catalog_location.h"

#include <string_view>

#include "platform/host_system.h"
#include "platform/system.h"
#include "platform/text/cp437.h"

namespace {

bool isCatalogNameInSomeCase(std::string_view name) {
  const std::string_view wanted = catalogFileName;
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upperCaseAscii(name[i]) != wanted[i]) return false;
  }
  return true;
}

// True when `directory` ends where a name can follow at once: a separator, or on Windows a drive
// ("C:", that drive's current directory).
bool endsInSeparator(const std::string& directory) {
  const char last = directory.back();
  return last == '/' || (systemWindowsNames && (last == '\\' || last == ':'));
}

// `name` in `directory`, "" standing for the current one, joined by the system's separator.
std::string entryPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (endsInSeparator(directory)) return directory + name;
  return directory + systemPathSeparator + name;
}

// The catalog's entry in `directory` ("" for the current one), by the rules of findCatalog.
std::string catalogIn(const std::string& directory) {
  const std::string exact = entryPath(directory, catalogFileName);
  // Any entry of that name counts, even one that cannot be opened: its failure is reported then.
  if (entryExists(exact)) return exact;
  std::string first;
  listDirectory(directory, [&](std::string_view name) {
    if (isCatalogNameInSomeCase(name) && (first.empty() || name < first)) first = name;
  });
  return first.empty() ? exact : entryPath(directory, first);
}

}  // namespace

std::string findCatalog(const std::optional<std::string>& named) {
  if (!named) return catalogIn("");
  if (isDirectory(*named)) return catalogIn(*named);
  return *named;
}
