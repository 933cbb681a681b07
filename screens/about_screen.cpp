#include "screens/about_screen.h"

#include "platform/console.h"

void showAboutScreen() { waitForKey(); }
