#pragma once
#include <optional>
#include <string>

#include "catalog/record_filter.h"

// The catalog's text for other tools: every record, in file order, on standard output.

// The formats, by their rows in the export's one table of formats (catalog/export_formats.h),
// which holds all that tells them apart.
enum class ExportFormat { csv, jsonLines, csvForExcel };

// Writes every record of the catalog at `path` to standard output in `format`, read as readRecord
// reads them from byte 1 to the end of the data as it stood at the start, and returns the exit
// status: 0, or 1 after one line on standard error when the catalog cannot be opened (nothing
// written), a record cannot be read or the file became shorter (the records before it written)
// or standard output cannot be written; 1 too, once every record is written, when lines over
// textLimit were cut, each named in a line on standard error. Puts SIGPIPE at its default, so
// that a reader that goes away ends the program. Never touches the terminal. With `find` (UTF-8,
// taken into code page 437 as typed text is) only the records that hold it, under the search's
// rules and in the lines `field` looks in, each with its number in the whole catalog.
int exportCatalog(const std::string& path, ExportFormat format,
                  const std::optional<std::string>& find = std::nullopt,
                  FilterField field = FilterField::all);
