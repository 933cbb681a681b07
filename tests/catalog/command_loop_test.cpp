#include "catalog/command_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/program.h"
#include "platform/console/keys.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "printing/error_handler.h"
#include "screens/catalog_form.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up
const std::string emptyCatalog = "VELMAR.DAT holds no records.  Press any key to continue...";
// Distinct from the plain beep for a key without a meaning, which is recorded as {0, 0.0}.
const std::vector<Sound> errorTones = {{1000, 3.0}, {500, 3.0}};

class ProgramTest : public DataFileTest {
 protected:
  // Columns 18 to 27 of row 6. The field is ten cells wide, so a name of seven characters comes
  // back with three spaces after it.
  std::string shownImageName() { return rowText(6).substr(17, 10); }
};

// Only the first record has a second line, which lets a test see whether moving to a shorter
// record clears the old text.
const std::string threeRecords = catalogOf({{"IMG0001", "lib"}, {"IMG0002"}, {"IMG0003"}});

TEST_F(ProgramTest, NextKeysStepForwardAndWrapInTheOrderTyped) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> keys;
    const char* shown;
  };
  // From the first record, three steps go 2, 3, 1 and four steps go 2, 3, 1, 2.
  const Case cases[] = {
      {"start-up shows the first record", {}, "IMG0001   "},
      {"space", {" "}, "IMG0002   "},
      {"enter", {"\r"}, "IMG0002   "},
      {"right arrow", {scanKey(77)}, "IMG0002   "},
      {"three keys typed ahead, one per pass", {" ", "\r", scanKey(77)}, "IMG0001   "},
      {"wrap and on", {" ", " ", " ", " "}, "IMG0002   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(threeRecords, c.keys), keysRanOut);
    EXPECT_EQ(shownImageName(), c.shown);
    // Passing from the last record to the first is no error and makes no sound.
    EXPECT_TRUE(console.sounds.empty());
  }
  // Row 8 held "lib" for the first record. The second has no such line, so its twenty cells must
  // be written over with spaces.
  run(threeRecords, {" "});
  EXPECT_EQ(rowText(8).substr(19, 20), std::string(20, ' '))
      << "the shorter record blanks the rest";
}

TEST_F(ProgramTest, KeysOutsideTheTablesBeepOnceAndChangeNothing) {
  run(threeRecords, {});
  std::vector<Cell> before(console.cells, console.cells + 25 * 80);
  for (const std::string key : {"x", "1", "\x1b", "\b", "\x03", "~"}) {
    SCOPED_TRACE(key);
    run(threeRecords, {key});
    EXPECT_EQ(console.sounds, (std::vector<Sound>{{0, 0.0}}));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), console.cells));
  }
  // Insert, Delete, F2, F11; Home, End, Page Up, Page Down and F1 with Ctrl, Alt or Shift+F1.
  for (const int scanCode : {82, 83, 60, 133, 0, 119, 151, 117, 159, 132, 153, 118, 161, 94, 84}) {
    SCOPED_TRACE(scanCode);
    run(threeRecords, {scanKey(scanCode)});
    EXPECT_EQ(console.sounds, (std::vector<Sound>{{0, 0.0}}));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), console.cells));
  }
}

// Each browsing key added to the arrows does what its arrow does, from the same place.
TEST_F(ProgramTest, HomeEndPageKeysAndTheWheelBrowseAsTheArrows) {
  // Twelve records put the third one away from both ends, so first, last, previous and next each
  // lead to a different record.
  std::string bytes;
  for (int number = 1; number <= 12; ++number)
    bytes += catalogOf({{"IMG" + std::to_string(1000 + number), std::string(60, 'd')}});
  // The two wheel events stand at unrelated places on the screen, since where the pointer is must
  // not matter.
  const MouseEvent wheelDown{MouseAction::wheelDown, 12, 40};
  const MouseEvent wheelUp{MouseAction::wheelUp, 1, 1};
  struct Case {
    InputEvent key;
    std::string arrow;
  };
  // Home pairs with up, End with down, Page Up and wheel up with left, Page Down and wheel down
  // with right.
  const Case cases[] = {
      {scanKey(71), scanKey(72)}, {scanKey(79), scanKey(80)}, {scanKey(73), scanKey(75)},
      {scanKey(81), scanKey(77)}, {wheelDown, scanKey(77)},   {wheelUp, scanKey(75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    // Each call is a fresh run, so both keys compared start from the same state. The sounds are
    // returned too, because an equal screen with an extra beep would not be the same behaviour.
    const auto screenAfter = [&](const InputEvent& key) {
      run(bytes, {" ", " ", key});  // from the third record
      std::vector<std::string> rows;
      for (int row = 1; row <= 25; ++row) rows.push_back(rowText(row));
      return std::make_pair(rows, console.sounds);
    };
    const auto expected = screenAfter(c.arrow);
    // Without this check, an arrow and its partner that both did nothing would pass as equal. The
    // key x leaves the third record on the screen, which makes it the baseline.
    EXPECT_NE(expected.first, screenAfter("x").first) << "the arrow moves elsewhere";
    EXPECT_EQ(screenAfter(c.key), expected);
  }
}

TEST_F(ProgramTest, ALeftPressOnAMenuCommandActsAsItsLetter) {
  const auto press = [](int row, int column, MouseAction action = MouseAction::press1) {
    return MouseEvent{action, row, column};
  };
  // Quit at either end of its word.
  for (const int column : {70, 73}) {
    // Together with the presses on columns 69 and 74 further down, this fixes the clickable range
    // at columns 70 to 73 exactly.
    SCOPED_TRACE(column);
    EXPECT_EQ(run(threeRecords, {press(25, column)}), 0);
  }
  // About at its first column: two pages, each left by a press anywhere, then the form.
  EXPECT_EQ(run(threeRecords, {press(25, 57), press(3, 3), press(3, 3, MouseAction::wheelUp)}),
            keysRanOut);
  EXPECT_EQ(rowText(3).substr(8, 14), "VELMAR CATALOG");
  // Find Record... opens the prompt, where a mouse event types nothing and Enter ends it.
  EXPECT_EQ(run(threeRecords, {press(25, 20), press(25, 20), "\r", "q"}), 0);
  // The second press arrived while the prompt was open and added no text. The status 0 above shows
  // that Enter closed the prompt: otherwise q would have been typed into it instead of quitting.
  EXPECT_EQ(searchText, "");
  // Presses that hit no command, and other buttons on one, do nothing and make no sound.
  for (const MouseEvent& key :
       {press(25, 69), press(25, 74), press(24, 70), press(0, 0),
        press(25, 70, MouseAction::press2), press(25, 70, MouseAction::press3)}) {
    EXPECT_EQ(run(threeRecords, {key}), keysRanOut);
    EXPECT_EQ(shownImageName(), "IMG0001   ");
    EXPECT_TRUE(console.sounds.empty());
  }
}

// Everything a run leaves that a user could tell apart.
struct RunOutcome {
  int status;
  std::vector<Cell> screen;
  std::vector<Sound> sounds;
  std::string imageName;
  bool operator==(const RunOutcome&) const = default;
};

// The form's command table: each command on the menu line does the same for a click on any of
// its columns as for its letter, typed in either case; the menu line drawn from the table is the
// form's own text.
TEST_F(ProgramTest, EachMenuCommandActsAlikeForItsLetterAndAClickOnIt) {
  const auto outcome = [&](const std::vector<InputEvent>& keys) {
    const int status = run(threeRecords, keys);
    return RunOutcome{
        status, {console.cells, console.cells + 25 * 80}, console.sounds, currentRecord.imageName};
  };
  int shown = 0;
  for (std::size_t i = 0; i < formCommands.size(); ++i) {
    const ScreenCommand<FormCommand>& command = formCommands[i];
    if (!command.shown()) continue;
    ++shown;
    SCOPED_TRACE(command.after);
    const CommandColumns columns = commandColumns(formCommands, i);
    // After the command, a Right and another Right, which act unless the command waits for keys.
    const std::vector<InputEvent> then = {scanKey(77), std::string("N")};
    const auto withThen = [&](InputEvent first) {
      std::vector<InputEvent> keys{std::move(first)};
      keys.insert(keys.end(), then.begin(), then.end());
      return keys;
    };
    const RunOutcome typed = outcome(withThen(std::string(1, command.letter)));
    EXPECT_TRUE(outcome(withThen(std::string(1, static_cast<char>(command.letter | 0x20)))) ==
                typed);
    for (const int column : {columns.first, columns.last})
      EXPECT_TRUE(outcome(withThen(MouseEvent{MouseAction::press1, 25, column})) == typed)
          << "a click in column " << column;
  }
  EXPECT_EQ(shown, 5);
  resetConsole();
  drawMenuLine();
  EXPECT_EQ(rowText(25),
            "      Find Record...     Find Next Record     Print     About...     Quit" +
                std::string(7, ' '));
}

// An action whose read fails (an I/O error, or a read that gives no bytes where the file has some)
// reports it, and leaves the record shown, the browsing values and the reading position as they
// were before it; the same action again lands where it would have.
TEST_F(ProgramTest, AnActionWhoseReadFailsLeavesEverythingAsBeforeIt) {
  std::string bytes;
  std::vector<int64_t> starts;
  for (int i = 1; i <= 20; ++i) {
    starts.push_back(static_cast<int64_t>(bytes.size()));
    const std::string name = (i < 10 ? "REC0" : "REC") + std::to_string(i);
    const std::string filler(60, static_cast<char>('a' + i));
    bytes += catalogOf({{name, "lib", i == 12 ? "ZEBRAFINCH" : "title", filler, filler, filler}});
  }
  const auto typed = [](std::string_view text) {
    std::vector<std::string> keys;
    for (const char c : text) keys.emplace_back(1, c);
    return keys;
  };
  struct Case {
    const char* name;
    std::vector<FormCommand> setUp;
    std::size_t faultIn;  // the record whose first line the failing read reaches
    FormCommand act;
    std::vector<std::string> keys;  // typed for the action; the Find prompt takes them before
                                    // it reads, the view after
    std::string lands;              // where the action lands when it reads
  };
  const Case cases[] = {
      {"Next", {FormCommand::first}, 1, FormCommand::next, {}, "REC02"},
      {"Previous", {FormCommand::last}, 18, FormCommand::previous, {}, "REC19"},
      {"Last", {FormCommand::first}, 19, FormCommand::last, {}, "REC20"},
      {"First", {FormCommand::last}, 0, FormCommand::first, {}, "REC01"},
      {"Find", {FormCommand::first}, 5, FormCommand::find, typed("zebrafinch\r"), "REC12"},
      {"Find Next", {FormCommand::first}, 5, FormCommand::findNext, {}, "REC12"},
      {"View", {FormCommand::first, FormCommand::next}, 1, FormCommand::view, {"\x1b"}, "REC02"},
  };
  for (const bool noBytes : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (noBytes ? ", a read of no bytes" : ", an I/O error"));
      resetProgramState();
      directory.write("VELMAR.DAT", bytes);
      startUp();
      for (const FormCommand command : c.setUp) runFormCommand(command);
      searchText = "ZEBRAFINCH";
      const std::vector<Cell> shown = textAreaCells();
      const CatalogRecord record = currentRecord;
      const int64_t start = recordStart, position = recordPosition, reading = tellPosition();
      plannedReadFault = {starts[c.faultIn] + 2, noBytes};
      if (c.act != FormCommand::view) queueKeys(c.keys);
      queueKeys(std::vector<std::string>{"x"});  // for the message
      try {
        runFormCommand(c.act);
        ADD_FAILURE() << "the read did not fail";
      } catch (const RunError& error) {
        onRunTimeError(error);
      }
      EXPECT_EQ(plannedReadFault.offset, -1) << "the planned read came";
      EXPECT_EQ(console.sounds, errorTones);
      EXPECT_TRUE(console.keys.empty());
      EXPECT_TRUE(textAreaCells() == shown);
      EXPECT_TRUE(currentRecord == record);
      EXPECT_EQ(recordStart, start);
      EXPECT_EQ(recordPosition, position);
      EXPECT_EQ(tellPosition(), reading);
      queueKeys(c.keys);
      runFormCommand(c.act);
      EXPECT_EQ(currentRecord.imageName, c.lands);
      EXPECT_EQ(console.sounds, errorTones) << "no other failure, no beep";
    }
}

TEST_F(ProgramTest, QuitClearsTheScreenAndEndsWithStatusZero) {
  for (const std::string key : {"q", "Q"}) {
    // The first space moves to another record before quitting, and the last one is there to be
    // left untouched.
    EXPECT_EQ(run(threeRecords, {" ", key, " "}), 0);
    EXPECT_EQ(console.keys.size(), 1u) << "nothing after the quit key is taken";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), std::string(80, ' '));
    // The blank cells have the program's background 1, not the console's first background 0.
    EXPECT_EQ(cellAt(1, 1).background, 1);
    EXPECT_FALSE(fileIsOpen()) << "the data file is closed";
  }
}

TEST_F(ProgramTest, AMissingDataFileShowsTheFramedMessageAndEndsWithStatusOne) {
  // No data file is written here, and two keys are queued so that one must remain.
  queueKeys({"x", " "});
  EXPECT_EQ(runProgram(), 1);
  EXPECT_EQ(console.keys.size(), 1u) << "one key ends the message";
  // The length is in UTF-8 bytes: three spaces and two box characters of three bytes each make 9.
  EXPECT_EQ(cp437ToUtf8(rowText(1)).substr(0, 9), "   ╔═");
  const std::string box[] = {
      "   \xBA Velmar found no catalog: VELMAR.DAT is not in the current directory.   \xBA",
      "   \xBA A catalog file, or a directory that holds one, can be named on the     \xBA",
      "   \xBA command line, as in velmar PATH.  See velmar --help for more.          \xBA",
  };
  // Each line of the box is 77 cells wide, so three spaces fill the row up to 80.
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(rowText(row), box[row - 2] + "   ");
  EXPECT_EQ(cp437ToUtf8(rowText(5)).substr(0, 9), "   ╚═");
  EXPECT_EQ(rowText(6), std::string(80, ' '));
  EXPECT_EQ(rowText(7), std::string(80, ' '));
  EXPECT_EQ(rowText(8), "     Press any key to continue..." + std::string(47, ' '));
  EXPECT_EQ(cellAt(2, 10).background, 0) << "written in the console's first colours, 7 on 0";
  EXPECT_EQ(cellAt(2, 10).foreground, 7);
  EXPECT_EQ(console.sounds, errorTones);
  // The reason for the failure goes to the exit line, while the box on the screen gives only the
  // advice.
  EXPECT_EQ(exitLine, "velmar: VELMAR.DAT: No such file or directory\n");
}

TEST_F(ProgramTest, AnEmptyDataFileIsReportedAndTheLoopCarriesOn) {
  EXPECT_EQ(run("", {}), keysRanOut);  // the message waits for a key
  EXPECT_EQ(rowText(25).substr(4, emptyCatalog.size()), emptyCatalog);
  EXPECT_EQ(cellAt(25, 5).foreground, 15);
  EXPECT_EQ(console.sounds, errorTones);
  EXPECT_EQ(rowText(3).substr(8, 14), "VELMAR CATALOG") << "the form was drawn before the read";

  EXPECT_EQ(run("", {"k"}), keysRanOut);
  EXPECT_EQ(rowText(6).substr(17, 10), std::string(10, ' ')) << "the empty record is shown";
  EXPECT_EQ(rowText(25).substr(4, 8), "  Find R") << "the menu line is back";

  EXPECT_EQ(run("", {"k", " ", "k", "q"}), 0) << "after the message every read fails again";
  EXPECT_EQ(console.sounds.size(), 4u);
  EXPECT_EQ(exitLine, "");
}

TEST_F(ProgramTest, ACatalogThatCannotBeOpenedIsReportedAndEndsTheRunWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // makes catalogPath what cannot be opened
    std::string reason;
  };
  const Case cases[] = {
      {"a directory", [] { std::filesystem::create_directory("VELMAR.DAT"); }, "Is a directory"},
      {"a FIFO, opened without waiting for a writer", [] { makeFifo("VELMAR.DAT"); },
       "not a regular file"},
      {"a device", [] { catalogPath = "/dev/null"; }, "not a regular file"},
      {"a file whose first bytes cannot be read", [] { catalogPath = "/proc/self/mem"; },
       "Input/output error"},
      {"a loop of links", [] { std::filesystem::create_symlink("VELMAR.DAT", "VELMAR.DAT"); },
       "Too many levels of symbolic links"},
      {"access refused (not for root, whom nothing refuses)",
       [this] {
         directory.write("VELMAR.DAT", threeRecords);
         refuseAllAccess("VELMAR.DAT");
       },
       "Permission denied"},
      {"a named catalog that is missing",
       [] {
         catalogPath = "ALBUMS.DAT";
         catalogNamed = true;
       },
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    std::filesystem::remove_all(directory.path() / "VELMAR.DAT");
    c.prepare();
    if (c.reason == "Permission denied" && permissionsIgnored()) continue;
    queueKeys({"k", " "});
    EXPECT_EQ(runProgram(), 1);
    EXPECT_EQ(console.keys.size(), 1u) << "one key ends the message; no loop runs";
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
    // The reason too, as far as the name leaves it room.
    const std::string message = dataFileMessage(catalogPath, c.reason);
    EXPECT_EQ(rowText(25).substr(4, message.size()), message);
    EXPECT_NE(message.find(": " + c.reason.substr(0, 15)), std::string::npos);
    EXPECT_EQ(cellAt(25, 5).foreground, 15);
    EXPECT_EQ(cellAt(1, 1).background, 1);
    EXPECT_EQ(console.sounds, errorTones);
    EXPECT_EQ(exitLine, "velmar: " + catalogPath + ": " + c.reason + "\n");
  }
}

TEST_F(ProgramTest, ALineOverTheTextLimitIsCutAlikeForEveryMoveAndTheSearch) {
  // The second record's line 1 runs on past the limit with TAIL, which only the fourth record
  // holds within its lines.
  const std::string cut(textLimit, 'x');
  // The second record follows its overlong line with "lib", so a search for that word succeeds
  // only if reading resumes properly at the next line.
  const std::string bytes =
      catalogOf({{"IMG0001"}, {cut + "TAIL", "lib"}, {"IMG0003"}, {"IMG0004", "a tail"}});
  const std::string down = scanKey(80), left = scanKey(75);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string imageName;
  };
  // Forward steps, backward steps and the search each have to arrive at the same cut text. From
  // the last record, two steps back go 3, 2.
  const Case cases[] = {
      {"next", {" "}, cut},
      {"last, then previous twice", {down, left, left}, cut},
      {"a search that finds the record by its second line", {"F", "l", "i", "b", "\r"}, cut},
      {"a hit only in the bytes cut off does not count",
       {"F", "t", "a", "i", "l", "\r"},
       "IMG0004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(bytes, c.keys), keysRanOut);
    // Compares the full length held in memory; the screen has room for only the first ten
    // characters.
    EXPECT_EQ(currentRecord.imageName, c.imageName);
    EXPECT_TRUE(console.sounds.empty()) << "no error, no message";
    EXPECT_EQ(shownImageName().substr(0, 7), c.imageName.substr(0, 7));
  }
}

}  // namespace
