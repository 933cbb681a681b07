#include "catalog/export.h"

#include <cstdio>

int exportCatalog(const std::string&, ExportFormat) {
  std::fputs("velmar: export is not built yet\n", stderr);
  return 1;
}
