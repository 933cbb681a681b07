#pragma once
// The program's state put back, a scratch directory and data files, keys queued: for the unit
// tests and the fuzz targets alike, so nothing here depends on the test framework.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalog/command_loop.h"
#include "catalog/navigation.h"
#include "catalog/program.h"
#include "catalog/record_count.h"
#include "catalog/record_starts.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "platform/printer/printer.h"
#include "platform/program_end.h"
#include "printing/printout.h"
#include "screens/catalog_form.h"

// Puts every program-wide value but the printer back to its start: console, record, positions,
// search text and data file.
inline void resetBrowsingState() {
  closeFile();
  resetConsole();
  assumeWindowSize(screenColumns, screenRows);
  clearRecord();
  recordPosition = 0;
  recordStart = 0;
  fileLength = 0;
  seekTarget = 0;
  dataEndFor = -1;
  searchText.clear();
  plannedReadFault = {};
  recordCount = RecordCount{};
  idleWork = nullptr;
  searchFoundStart = 0;
  backPlaces = {};
  catalogPath = "VELMAR.DAT";
  catalogNamed = false;
  exitLine.clear();
}

// Puts every program-wide value back to its start, the printer closed included.
inline void resetProgramState() {
  resetBrowsingState();
  closePrinter();
  printerColumn = 0;
  printerFailure = {};
}

// A private directory that is the current directory while the object lives.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // A name no other run has taken: create_directory makes it only where nothing stands.
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("velmar-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to a file of the directory and returns its path.
  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A catalog's bytes: each record is its lines, each line closed by CR LF, then the marker line.
inline std::string catalogOf(
    std::initializer_list<std::initializer_list<std::string_view>> records) {
  std::string bytes;
  for (const auto& record : records) {
    for (const auto line : record) {
      bytes += line;
      bytes += "\r\n";
    }
    bytes += "'PA\r\n";
  }
  return bytes;
}

// Key texts and mouse events as the terminal would queue them.
inline std::string scanKey(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
// `keys` may be any list of them, key texts alone included.
template <typename Keys = std::vector<InputEvent>>
void queueKeys(const Keys& keys) {
  for (const auto& key : keys) console.keys.push_back(key);
}
// The key texts waiting, oldest first; a mouse event shows as the empty text.
inline std::vector<std::string> waitingKeys() {
  std::vector<std::string> keys;
  for (const InputEvent& input : console.keys) {
    const auto* key = std::get_if<std::string>(&input);
    keys.push_back(key ? *key : std::string());
  }
  return keys;
}
