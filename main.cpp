#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "catalog/command_line.h"
#include "catalog/command_loop.h"
#include "catalog/export.h"
#include "catalog/export_formats.h"
#include "catalog/program.h"
#include "catalog/records.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_location.h"
#include "platform/printer/printer.h"
#include "platform/run_error.h"
#include "platform/standard_output.h"
#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace {

// What --help shows after the synopsis, in two parts around the names of the export's formats.
constexpr std::string_view helpBeforeFormats =
    "\n"
    "Browses a picture catalog in a full-screen 80x25 window. CATALOG is the data file, or a\n"
    "directory that holds it as VELMAR.DAT (or that name in another case); without CATALOG,\n"
    "the current directory. Arrows move between records, F finds text, N finds it again,\n"
    "G goes to a record by its number, Backspace back to where the last jump came from,\n"
    "V shows the whole record (its first row says which record of how many), P prints it,\n"
    "L or Tab lists the records one a row (F there keeps those that hold a text), A shows\n"
    "About, Q quits. A search ignores case, of accented letters too, and Esc or Ctrl+C\n"
#ifdef _WIN32
    "stops it. See README.txt and velmar.txt.\n"
    "\n"
    "  --printer=DEST   print on DEST: a file given as a path (C:\\paper.txt, .\\paper),\n"
    "                   made where it is not there, a port (LPT1-LPT9, PRN, COM1-COM9,\n"
    "                   \\\\.\\LPT2), or a printer (its name, or \\\\server\\name); without\n"
    "                   it, the default printer; a file gets UTF-8, a port code page 437, a\n"
    "                   printer pages; a printout that fails says why on the status line\n"
#else
    "stops it. See velmar(1).\n"
    "\n"
    "  --printer=DEST   print on DEST: a device or file given as a path (/dev/lp1, ./paper;\n"
    "                   a file is made where it is not there), or a queue of the print\n"
    "                   spooler; without it, /dev/lp0 or else the spooler's default\n"
    "                   destination; a file gets UTF-8, a device code page 437, and a\n"
    "                   printout that fails says why on the status line\n"
#endif
    "  --no-mouse       leave the mouse to the terminal\n"
    "  --export=FORMAT  write every record to standard output as ";
constexpr std::string_view helpAfterFormats =
    ", and exit\n"
    "  --find=TEXT      with --export, only the records that hold TEXT, found as F finds it\n"
    "  --field=FIELD    with --find, look only in FIELD: all (the default), image, library,\n"
    "                   title, description or more (lines 12 and later)\n"
    "  --               end the options, so that a CATALOG may begin with a dash\n"
    "  -h, --help       show this text and exit\n"
    "  --version        show the version and exit\n";

// The pieces are joined at compile time, so VELMAR_VERSION must be defined as a string literal.
constexpr const char* versionText = "velmar " VELMAR_VERSION "\n";

// Status of a command line the program does not take.
constexpr int usageStatus = 2;
// Status when standard output takes nothing (--help >/dev/full).
constexpr int outputFailedStatus = 1;

int refuseCommandLine(const CommandLine& line) {
  std::string message = "velmar: " + line.problem;
  if (!line.problemArgument.empty()) message += ": " + escapeName(line.problemArgument);
  writeStandardError(message + "\n" + std::string(synopsis));
  return usageStatus;
}

// Writes `text` to standard output and makes sure it got there; a failure is one line on
// standard error and status 1.
int writeOut(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  writeStandardError("velmar: cannot write to standard output: " + systemReason(error) + "\n");
  return outputFailedStatus;
}

// What the program says when memory runs out, whatever it was doing: a constant, since nothing
// can be made then.
constexpr std::string_view outOfMemoryLine = "velmar: out of memory\n";
constexpr int outOfMemoryStatus = 1;

// A failure no handler took (an exception out of a destructor or a noexcept function): the
// terminal is put back first, and running out of memory is said as everywhere else.
[[noreturn]] void onTerminate() {
  restoreTerminal();
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      writeStandardError(outOfMemoryLine);
      std::_Exit(outOfMemoryStatus);
    } catch (...) {
    }
  }
  std::abort();
}

int browse() {
  if (!startTerminal()) return 1;
  try {
    endProgram(runProgram());
  } catch (const std::bad_alloc&) {
    throw;  // said by main, the terminal put back first
  } catch (const std::exception& failure) {
    restoreTerminal();
    writeStandardError("velmar: " + std::string(failure.what()) + "\n");
    return 1;
  }
}

int run(const std::vector<std::string>& arguments) {
  const CommandLine line = parseCommandLine(arguments);
  if (!line.problem.empty()) return refuseCommandLine(line);
  switch (line.action) {
    case CommandAction::help:
      return writeOut(std::string(synopsis) + std::string(helpBeforeFormats) +
                      exportFormatNames(" or ") + std::string(helpAfterFormats));
    case CommandAction::version: return writeOut(versionText);
    case CommandAction::exportRecords:
      return exportCatalog(findCatalog(line.catalog), line.exportFormat, line.find, line.field);
    case CommandAction::browse: break;
  }
  catalogPath = findCatalog(line.catalog);
  catalogNamed = line.catalog.has_value();
  if (line.printer) printerDestination = *line.printer;
  mouseReporting = !line.noMouse;
  return browse();
}

// Runs the program on the arguments `makeArguments` gives, their making included, with running out
// of memory said in one line.
template <typename MakeArguments>
int runProgramOn(MakeArguments makeArguments) {
  std::set_terminate(onTerminate);
  try {
    return run(makeArguments());
  } catch (const std::bad_alloc&) {
    restoreTerminal();
    writeStandardError(outOfMemoryLine);
    return outOfMemoryStatus;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands the command line over in UTF-16; the program takes every name in UTF-8.
int wmain(int argc, wchar_t** argv) {
  return runProgramOn([&] {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
      arguments.push_back(utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    return arguments;
  });
}
#else
int main(int argc, char** argv) {
  return runProgramOn([&] { return std::vector<std::string>(argv + 1, argv + argc); });
}
#endif
