#include "catalog/search.h"

#include "platform/console.h"

void findRecord() { beep(); }
void findNextRecord() { beep(); }
