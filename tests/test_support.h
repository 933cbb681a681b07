#pragma once
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "catalog/program.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"
#include "tests/program_state.h"

// How many of `rounds` random catalogs a test goes through: a tenth under wine, where every read
// of the file is a round trip to its server, all of them on the systems the tests mostly run on.
constexpr int randomRounds(int rounds) {
#ifdef _WIN32
  return rounds / 10 > 10 ? rounds / 10 : 10;
#else
  return rounds;
#endif
}

// A test over a data file of its own: the program starts from scratch, and open() and run()
// write the bytes as VELMAR.DAT in a private current directory.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }
  void TearDown() override { closeFile(); }

 public:
  void open(std::string_view bytes) {
    directory.write("VELMAR.DAT", bytes);
    openForReading("VELMAR.DAT");
  }

  // Runs the whole program afresh on `bytes` as VELMAR.DAT with the keys typed ahead.
  template <typename Keys = std::vector<InputEvent>>
  int run(std::string_view bytes, const Keys& keys) {
    resetProgramState();
    directory.write("VELMAR.DAT", bytes);
    queueKeys(keys);
    return runProgram();
  }

  ScratchDirectory directory;
};

// Rows 1 to 24 as cells.
inline std::vector<Cell> textAreaCells() {
  return {console.cells, console.cells + textAreaRows * screenColumns};
}

// Rows 1 to 24 as drawCatalogForm and showRecord leave them on a blank 7 on 1 screen; the console
// is started afresh for it.
inline std::vector<Cell> formOnBlankScreen(const CatalogRecord& record) {
  resetConsole();
  setColors(7, 1);
  clearScreen();
  drawCatalogForm();
  currentRecord = record;
  showRecord();
  return textAreaCells();
}
