#include "catalog/navigation.h"

#include "platform/console.h"

void showFirstRecord() { beep(); }
void showPreviousRecord() { beep(); }
void showLastRecord() { beep(); }
