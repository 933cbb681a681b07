#pragma once

// P: sends the current record to the printer.
void printRecord();
