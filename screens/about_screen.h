#pragma once

// Shows the first About page, waits for a key and turns it into the second page.
// Expects a cleared screen, the cursor at (1, 1) and 7 on 1; leaves 7 on 1.
void showAboutScreen();
