#pragma once
#include "platform/run_error.h"

// The one handler of every RunError. A missing data file ends the program after a framed
// message; every other failure is reported as a printer problem on row 25, the current record is
// shown again, and the caller goes on at the top of the command loop.
void onRunTimeError(const RunError& error);
