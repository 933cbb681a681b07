#pragma once
#include <string_view>

// The printer line's width in columns.
constexpr int printerWidth = 80;

// Printable characters (codes 32 and more) sent since the last line end on the printer; 0 when
// the printer is first opened.
inline int printerColumn = 0;

// P: sends the current record to the printer as labelled lines, through the spooler as one job
// titled after its image name; "Printing..." stands on the status line meanwhile, and is left
// there for the menu line to cover. Leaves the record, the file position and the search text as
// they were.
void printRecord();

// P in the view: the whole record, as printRecord lays out its fields, then each of its later
// lines as "Line 12: TEXT", read from the data file as they are sent, before the two empty lines
// that end a printout.
void printWholeRecord();

// Sends `text` to the printer, starting a new line first when it does not fit on the current one
// and breaking the line at the printer's width. Opens the printer on its first byte.
void printText(std::string_view text);
// printText, then a line end (CR LF); the printer column is 0 after it.
void printLine(std::string_view text);
