#include "catalog/program.h"

#include "catalog/command_loop.h"
#include "platform/console/console.h"
#include "platform/program_end.h"
#include "platform/run_error.h"
#include "printing/error_handler.h"

// Exit status when the keyboard is gone (the terminal was closed) before the user quit.
constexpr int inputClosedStatus = 1;

int runProgram() {
  try {
    bool startedUp = false;
    for (;;) {
      try {
        if (!startedUp) {
          startedUp = true;
          startUp();
        }
        commandLoop();
      } catch (const RunError& error) {
        onRunTimeError(error);
      }
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputClosed&) {
    return inputClosedStatus;
  }
}
