#include <cstdio>
#include <cstring>
#include <exception>

#include "catalog/program.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usageText =
    "Usage: velmar\n"
    "Browses the picture catalog VELMAR.DAT in the current directory in a full-screen\n"
    "80x25 window. Arrows move between records, F finds text, N finds it again,\n"
    "P prints the record on /dev/lp0, A shows About, Q quits. See velmar(1).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

constexpr const char* versionText = "velmar 1.0\n";

// Status of a command line the program does not take.
constexpr int usageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(usageText, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::fputs(versionText, stdout);
      return 0;
    }
    std::fputs("velmar: takes no arguments but --help and --version\n", stderr);
    std::fputs(usageText, stderr);
    return usageStatus;
  }
  if (!startTerminal()) return 1;
  try {
    endProgram(runProgram());
  } catch (const std::exception& failure) {
    restoreTerminal();
    std::fprintf(stderr, "velmar: %s\n", failure.what());
    return 1;
  }
}
