#pragma once
#include <optional>
#include <string>

// Where the catalog is: the file that the browser and the export open.

// The name the catalog has in a directory; another case of it is taken where this one is not.
inline constexpr const char* catalogFileName = "VELMAR.DAT";

// The data file that the command line's CATALOG leads to: a file stands for itself; a directory,
// or the current directory when there is none, leads to its entry named VELMAR.DAT or, where no
// entry has that exact name, to the first in byte order of its entries whose name is VELMAR.DAT
// in another case (letters a to z only), or else to VELMAR.DAT, which then does not exist. The
// current directory's entries are named bare ("VELMAR.DAT"), another's with the directory before
// them and the system's separator between, unless the directory ends in one ("DIR/VELMAR.DAT",
// on Windows "DIR\VELMAR.DAT", "C:VELMAR.DAT"). Nothing is opened; every failure shows when the
// file is opened.
std::string findCatalog(const std::optional<std::string>& named);
