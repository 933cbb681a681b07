#include "catalog/program.h"

#include "catalog/command_loop.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "platform/run_error.h"
#include "printing/error_handler.h"

// Exit status when the keyboard is gone (the terminal was closed) before the user quit.
constexpr int inputClosedStatus = 1;

void quitSequence() {
  closeFile();
  clearScreen();
  throw ProgramEnd{0};
}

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
      } catch (const QuitKeyTyped&) {
        quitSequence();  // typed while a read went on
      }
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputClosed&) {
    return inputClosedStatus;
  }
}
