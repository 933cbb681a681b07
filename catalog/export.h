#pragma once
#include <string>

// The catalog's text for other tools: every record, in file order, on standard output.

enum class ExportFormat { csv, jsonLines };

// Writes every record of the catalog at `path` to standard output in `format` and returns the
// exit status. Never touches the terminal.
int exportCatalog(const std::string& path, ExportFormat format);
