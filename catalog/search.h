#pragma once
#include <string>

// The text entered last at the Find prompt; upper-cased by the first search with it.
inline std::string searchText;

// F: asks for a search text on row 25 and searches forward for it.
void findRecord();
// N: searches forward again for searchText, or asks first when there is none.
void findNextRecord();
