#include <cstdio>
#include <exception>

#include "catalog/program.h"
#include "platform/terminal.h"

int main() {
  if (!startTerminal()) return 1;
  try {
    endProgram(runProgram());
  } catch (const std::exception& failure) {
    restoreTerminal();
    std::fprintf(stderr, "velmar: %s\n", failure.what());
    return 1;
  }
}
