#include "printing/printout.h"

#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/printer/printer.h"
#include "screens/catalog_form.h"

namespace {

constexpr std::string_view printingMessage = "Printing...";

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char backspace = 8;

// One byte to the printer, choosing and opening it first if none is held yet.
void sendByte(char byte) {
  if (!printerIsOpen()) {
    choosePrinter();
    printerColumn = 0;
  }
  sendToPrinter(byte, printerWaitMilliseconds);
}

void sendLineEnd() {
  sendByte(carriageReturn);
  sendByte(lineFeed);
  printerColumn = 0;
}

// One character of a text, with its effect on the printer column.
void sendCharacter(char character) {
  sendByte(character);
  if (static_cast<unsigned char>(character) >= 32) {
    if (++printerColumn == printerWidth) sendLineEnd();
  } else if (character == carriageReturn) {
    sendByte(lineFeed);
    printerColumn = 0;
  } else if (character == backspace && printerColumn > 0) {
    --printerColumn;
  }
}

}  // namespace

void printText(std::string_view text) {
  const auto columnsLeft = static_cast<std::size_t>(printerWidth - printerColumn);
  if (printerColumn != 0 && text.size() > columnsLeft) sendLineEnd();
  for (const char character : text) sendCharacter(character);
}

void printLine(std::string_view text) {
  printText(text);
  sendLineEnd();
}

namespace {

// "Printing..." on the status line, on the terminal at once: a spooler or a slow device may
// take seconds to take the printout.
void showPrintingMessage() {
  showBusyMessage(printingMessage);
  presentScreen();
}

// The fields of the current record, as a printout lays them out: all of it but its end.
void printFields() {
  printText("Image Name: ");
  printLine(currentRecord.imageName);
  printLine("");
  printText("Library Name: ");
  printLine(currentRecord.libraryName);
  printLine("");
  printText("Title: ");
  printLine(currentRecord.title);
  printLine("");
  printLine("Description:");
  for (const auto& line : currentRecord.descriptionLines) {
    if (!line.empty()) printLine(line);
  }
}

// The two empty lines that end a printout, and the job.
void finishPrintedRecord() {
  printLine("");
  printLine("");
  finishPrintout(currentRecord.imageName);
}

}  // namespace

void printRecord() {
  showPrintingMessage();
  printFields();
  finishPrintedRecord();
}

void printWholeRecord() {
  showPrintingMessage();
  printFields();
  if (recordHasMoreLines && recordStart > 0)
    readRecordLinesAt(recordStart, [](const RecordLine& line) {
      if (line.number <= fieldLines) return;
      printText("Line " + std::to_string(line.number) + ": ");
      printLine(line.text);
    });
  finishPrintedRecord();
}
