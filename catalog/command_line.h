#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/export.h"
#include "catalog/record_filter.h"

// The command line, read without side effects:
//   velmar [--printer=DEST] [--no-mouse] [--] [CATALOG]
//   velmar --export=FORMAT [--find=TEXT [--field=FIELD]] [--] [CATALOG]
//   velmar -h | --help | --version

// The synopsis, as --help, the usage errors and the man page show it.
inline constexpr std::string_view synopsis =
    "Usage: velmar [--printer=DEST] [--no-mouse] [--] [CATALOG]\n"
    "       velmar --export=FORMAT [--find=TEXT [--field=FIELD]] [--] [CATALOG]\n"
    "       velmar -h | --help | --version\n";

enum class CommandAction { browse, exportRecords, help, version };

struct CommandLine {
  CommandAction action = CommandAction::browse;
  std::optional<std::string> catalog;  // CATALOG as given; none: the current directory
  std::optional<std::string> printer;  // --printer=DEST
  bool noMouse = false;                // --no-mouse
  ExportFormat exportFormat = ExportFormat::csv;
  std::optional<std::string> find;       // --find=TEXT, as given (UTF-8)
  FilterField field = FilterField::all;  // --field=FIELD
  // A command line the program does not take: what is wrong, and the argument it is wrong in
  // (raw, for the caller to escape), which `problem` is then followed by. Empty when all is well.
  std::string problem;
  std::string problemArgument;
};

// Reads the arguments after the program's name. Options may stand anywhere before "--"; "--"
// ends them, and every argument after it is a catalog. "-" is a catalog named "-".
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
