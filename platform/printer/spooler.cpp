#include "platform/printer/spooler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/printer/printer.h"
#include "platform/run_error.h"
#include "platform/text/cp437.h"

namespace {

constexpr std::string_view titlePrefix = "velmar: ";
// The longest job title the spooler keeps whole, in octets.
constexpr std::size_t titleOctets = 255;
// The longest queue name the spooler accepts, in octets.
constexpr std::size_t queueNameOctets = 127;

// What a failure names while the default destination is not yet known.
constexpr const char* spoolerName = "Print spooler";

// The device that was not there when the default destination was asked for, as failures of that
// printout name it; the spooler on a system without one.
std::string absentDevice() { return printerDevicePath.empty() ? spoolerName : printerDevicePath; }

}  // namespace

std::string jobTitle(std::string_view imageName) {
  std::string title(titlePrefix);
  for (const char byte : imageName) {
    std::string character;
    appendUtf8(character, cp437ToUnicode[static_cast<unsigned char>(byte)]);
    if (title.size() + character.size() > titleOctets) break;
    title += character;
  }
  return title;
}

std::string spoolerText(std::string_view printout) {
  std::string text;
  text.reserve(printout.size());
  for (const char byte : printout) {
    const auto code = static_cast<unsigned char>(byte);
    if (printoutControls[code]) {
      text += byte;
    } else {
      appendUtf8(text, cp437ToUnicode[code]);
    }
  }
  return text;
}

bool isQueueName(std::string_view name) {
  if (name.empty() || name.size() > queueNameOctets) return false;
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code <= ' ' || code == 0x7F || std::strchr("/\\?'\"#", byte) != nullptr) return false;
  }
  return true;
}

std::string lpoptionsDefault(std::string_view fileText) {
  constexpr std::string_view blanks = " \t\r";
  std::string found;
  while (!fileText.empty()) {
    const auto end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    fileText = end == std::string_view::npos ? std::string_view{} : fileText.substr(end + 1);
    // The keyword, in any case, then blanks, then NAME or NAME/INSTANCE.
    constexpr std::string_view keyword = "default";
    if (line.size() <= keyword.size() ||
        blanks.find(line[keyword.size()]) == std::string_view::npos)
      continue;
    bool matches = true;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
      if (upperCaseAscii(line[i]) != upperCaseAscii(keyword[i])) matches = false;
    }
    if (!matches) continue;
    line.remove_prefix(keyword.size());
    line.remove_prefix(std::min(line.find_first_not_of(blanks), line.size()));
    const auto name = line.substr(0, line.find_first_of(" \t\r/"));
    if (!name.empty()) found = name;
  }
  return found;
}

void failSpoolerJob(int16_t errorCode, PrinterFault fault, const std::string& queue) {
  if (!queue.empty()) failPrinting(errorCode, fault, queue);
  switch (fault) {
    case PrinterFault::noSpooler:
    case PrinterFault::noLibrary: failPrinting(errorCode, PrinterFault::noPrinter, absentDevice());
    case PrinterFault::noDefaultQueue: failPrinting(errorCode, fault, absentDevice());
    default: failPrinting(errorCode, fault, spoolerName);
  }
}
