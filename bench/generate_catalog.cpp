// Writes a benchmark catalog: generate_catalog PATH BYTES [HIT-TEXT [accented]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/catalog_generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATH BYTES [HIT-TEXT [accented]]\n", argv[0]);
    return 2;
  }
  // Text that does not parse as a number gives 0, and writeCatalog then writes an empty file
  // unless a hit text asks for its record.
  const int64_t bytes = std::strtoll(argv[2], nullptr, 10);
  const bool accented = argc > 4 && std::string(argv[4]) == "accented";
  return writeCatalog(argv[1], bytes, argc > 3 ? argv[3] : "", 1, accented) ? 0 : 1;
}
