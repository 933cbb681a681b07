// Exports arbitrary data-file bytes in both formats. First input byte: the format (even CSV, odd
// JSON Lines); the rest is the data file. The export must stay within its buffers, end with
// status 0 or 1, write only well-formed UTF-8 and, as JSON Lines, one line for each record that
// readRecord reads before the first failure, with the position where readRecord began it. Status
// 1 comes of a failure or of a line cut to the reader's limit that is not a marker line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/export.h"
#include "platform/text/utf8.h"
#include "tests/program_state.h"

namespace {

// Whether a line other than a marker line is cut, read line by line from byte 1 to the end.
bool lineCut() {
  openForReading("VELMAR.DAT");
  bool cut = false;
  while (!atEnd())
    if (const std::string line = readLine(); catalogFile.reading.lineCut && !isMarkerLine(line))
      cut = true;
  closeFile();
  return cut;
}

// Where readRecord began each record it reads from byte 1 to the end of the data, and whether
// one failed or had a line cut.
std::pair<std::vector<int64_t>, bool> recordsRead() {
  std::vector<int64_t> starts;
  try {
    openForReading("VELMAR.DAT");
    while (!atEnd()) {
      clearRecord();
      readRecord();
      starts.push_back(recordStart);
    }
    closeFile();
    return {starts, lineCut()};
  } catch (const RunError&) {
    closeFile();
    return {starts, true};
  }
}

// The positions the JSON lines give, in order.
std::vector<int64_t> exportedPositions(const std::string& lines) {
  std::vector<int64_t> positions;
  constexpr std::string_view key = ",\"position\":";
  for (std::size_t at = lines.find(key); at != std::string::npos; at = lines.find(key, at + 1))
    positions.push_back(std::strtoll(lines.c_str() + at + key.size(), nullptr, 10));
  return positions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory* directory = new ScratchDirectory();
  if (size == 0) return 0;
  const ExportFormat format = data[0] % 2 == 0 ? ExportFormat::csv : ExportFormat::jsonLines;
  directory->write("VELMAR.DAT",
                   std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const int savedOut = ::dup(STDOUT_FILENO);
  const int savedErr = ::dup(STDERR_FILENO);
  const int out = ::open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  const int status = exportCatalog("VELMAR.DAT", format);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  for (const int descriptor : {out, null, savedOut, savedErr}) ::close(descriptor);

  std::stringstream written;
  written << std::ifstream("OUT", std::ios::binary).rdbuf();
  const std::string text = written.str();
  for (std::size_t index = 0; index < text.size();)
    if (!decodeUtf8(text, index)) std::abort();
  const auto [starts, failedOrCut] = recordsRead();
  if (status != (failedOrCut ? 1 : 0)) std::abort();
  if (format == ExportFormat::jsonLines &&
      (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) != starts.size() ||
       exportedPositions(text) != starts))
    std::abort();
  return 0;
}
