#include "printing/printout.h"

#include "platform/console.h"

void printRecord() { beep(); }
