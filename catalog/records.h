#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/data_file/catalog_file.h"
#include "platform/text/cp437.h"

// One catalog entry: the first eleven lines of a record. An absent field is the empty text.
struct CatalogRecord {
  std::string imageName;
  std::string libraryName;
  std::string title;
  std::array<std::string, 8> descriptionLines;
  bool operator==(const CatalogRecord&) const = default;
};
// The lines of a record that are its fields: image name, library name, title and the eight
// description lines; the lines after them are shown only in the view and exported apart.
inline constexpr int64_t fieldLines =
    3 + std::tuple_size_v<decltype(CatalogRecord::descriptionLines)>;

// The catalog file that start-up opens, as messages name it: VELMAR.DAT in the current directory
// unless the command line names another. The benchmarks name a catalog of their own.
inline std::string catalogPath = "VELMAR.DAT";
// True when the command line named the catalog (a file or a directory); the framed missing-file
// message is only for VELMAR.DAT looked for in the current directory.
inline bool catalogNamed = false;

// The browsing values, program-wide from start-up to quit; only the moves, the search and the
// list's opening of a record change them.

// The record the user sees; overwritten in place by every read.
inline CatalogRecord currentRecord;
// True when the record read into currentRecord had lines past the eleventh; clearRecord resets it.
inline bool recordHasMoreLines = false;
// The position right after line 1 of the record read last; 0 before any.
inline int64_t recordPosition = 0;
// The byte where the reading of the current record began (after the wrap to byte 1 when it
// wrapped); 0 before any read.
inline int64_t recordStart = 0;
// The data file's size in bytes, taken at start-up and again by Last.
inline int64_t fileLength = 0;
// The byte the last stride of Previous or Last stepped back to (1-based; 0 or less once a stride
// passed the start); kept between actions.
inline int64_t seekTarget = 0;

// The first three characters, letters upper-cased, of the line that closes a record.
inline constexpr std::string_view recordMarker = "'PA";

// The small letters of code page 437 beside a to z whose capital is in code page 437 too.
struct CasePair {
  unsigned char small, capital;
};
// clang-format off
inline constexpr CasePair accentedCasePairs[] = {
    // small  capital
    {0x81,   0x9A},  // u with diaeresis
    {0x82,   0x90},  // e with acute
    {0x84,   0x8E},  // a with diaeresis
    {0x86,   0x8F},  // a with ring above
    {0x87,   0x80},  // c with cedilla
    {0x91,   0x92},  // ae
    {0x94,   0x99},  // o with diaeresis
    {0xA4,   0xA5},  // n with tilde
    {0xE5,   0xE4},  // sigma
    {0xED,   0xE8},  // phi
};
// clang-format on

// The capital of every byte: a to z and the small letters above become capitals, every other
// byte (accented letters without a capital in code page 437 among them) stays as it is.
inline constexpr std::array<unsigned char, 256> upperCases = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 0; c < 128; ++c)
    table[c] = static_cast<unsigned char>(upperCaseAscii(static_cast<char>(c)));
  for (const CasePair pair : accentedCasePairs) table[pair.small] = pair.capital;
  return table;
}();

// The byte in capitals, by upperCases.
constexpr char upperCase(char c) {
  return static_cast<char>(upperCases[static_cast<unsigned char>(c)]);
}

// Whether `line` holds `text` (in capitals), letters folded as the search folds them; an empty
// line holds nothing. `upper` is the upper-case copy's storage, kept by the caller so that lines
// do not each allocate one.
inline bool lineHoldsText(std::string_view line, std::string_view text, std::string& upper) {
  if (line.empty()) return false;
  upper.assign(line);
  for (char& c : upper) c = upperCase(c);
  return upper.find(text) != std::string::npos;
}

// Where `text` (in capitals, not empty) stands in `line`, letters folded as the search folds
// them: each place it begins, from `from` on, overlapping places too.
inline std::vector<std::size_t> textPlaces(std::string_view line, std::string_view text,
                                           std::size_t from = 0) {
  std::string upper(line);
  for (char& c : upper) c = upperCase(c);
  std::vector<std::size_t> places;
  for (std::size_t at = upper.find(text, from); at != std::string::npos;
       at = upper.find(text, at + 1))
    places.push_back(at);
  return places;
}

// True for a line that closes a record: its first three characters, upper-cased, are the marker.
inline bool isMarkerLine(std::string_view line) {
  if (line.size() < recordMarker.size()) return false;
  for (std::size_t i = 0; i < recordMarker.size(); ++i)
    if (upperCase(line[i]) != recordMarker[i]) return false;
  return true;
}

// The record rules, written once for every reader: a record is a run of lines closed by a marker
// line; the next line after the marker line begins the next record. Its lines 1 to 11 are its
// fields, later ones are read and ignored; the last record may end at the end of the data.
struct RecordAssembler {
  int64_t lineNumber = 0;  // lines of the record taken, the marker line not counted
  bool closed = false;     // a marker line closed the record
  bool complete = false;   // the record's reading ended: at its marker line or the data's end
};

// Takes the next line of the bytes: its number in its record (from 1), or 0 for the marker line
// that closes the record. The line after a complete record begins a new one.
inline int64_t assembleLine(RecordAssembler& record, std::string_view text) {
  if (record.complete) record = RecordAssembler{};
  if (isMarkerLine(text)) {
    record.closed = record.complete = true;
    return 0;
  }
  return ++record.lineNumber;
}

// Whether the line taken last was the record's first (a marker line too).
inline bool openedRecord(const RecordAssembler& record) {
  return record.lineNumber == (record.closed ? 0 : 1);
}

// Stores line `lineNumber` (from 1) of a record into its field of `record`; a line past the
// eleventh has none.
void storeField(CatalogRecord& record, int64_t lineNumber, std::string_view text);

// ---- Reading a record at a position ------------------------------------------------------------

// One line of a record as its reading hands it on.
struct RecordLine {
  int64_t number;         // its number in the record, from 1; 0 for the marker line that closes it
  std::string_view text;  // valid until the next read
  int64_t end;            // the position right after it
  bool cut;               // it was longer than textLimit and is cut
};

// What the reading of one record found.
struct RecordRead {
  int64_t start = 0;       // the position its reading began at
  int64_t line1End = 0;    // the position right after its line 1; 0 when it was not read
  int64_t end = 0;         // the position after the last line read
  int64_t lastLine = 0;    // the number of the last line read that is no marker line
  bool closed = false;     // a marker line closed it
  bool moreLines = false;  // it has lines past the eleventh
  bool complete = false;   // its reading reached its marker line or the end of the data
};

// A callback that takes every line as it comes; one that returns false ends the reading there.
struct IgnoreLines {
  void operator()(const RecordLine&) const {}
};

namespace detail {
template <class OnLine>
bool handOn(OnLine& onLine, const RecordLine& line) {
  if constexpr (std::is_void_v<std::invoke_result_t<OnLine&, const RecordLine&>>) {
    onLine(line);
    return true;
  } else {
    return onLine(line);
  }
}
}  // namespace detail

// Reads through `reader` the record whose line `firstLine` (1, or a line start inside it that
// the caller knows) begins at `start`: up to its marker line or the end of the data. Stores its
// field lines into `record` where one is given (fields it lacks keep their values) and hands
// every line, field lines and marker line included, to onLine as it comes; a line is never kept.
// Moves `reader` behind the last line read and changes nothing else. A record's line 1 is read
// without looking for the end, so at the end it raises 62, as every failing read raises its own;
// a later line is looked for first.
template <class OnLine = IgnoreLines>
RecordRead readRecordWith(FileReader& reader, int64_t start, CatalogRecord* record,
                          OnLine&& onLine = {}, int64_t firstLine = 1) {
  if (tellPosition(reader) != start) seekPosition(reader, start);
  RecordRead read{.start = start};
  std::string storage;  // a line the buffer cannot lend
  for (int64_t number = firstLine;; ++number) {
    if (number > 1 && atEnd(reader)) break;
    const std::string_view text = readLineLent(reader, storage);
    read.end = tellPosition(reader);
    if (isMarkerLine(text)) {
      read.closed = read.complete = true;
      detail::handOn(onLine, RecordLine{0, text, read.end, reader.lineCut});
      return read;
    }
    read.lastLine = number;
    if (number == 1) read.line1End = read.end;
    if (number > fieldLines) read.moreLines = true;
    if (record != nullptr) storeField(*record, number, text);
    if (!detail::handOn(onLine, RecordLine{number, text, read.end, reader.lineCut})) return read;
  }
  // A record that ends where the file ended before it became shorter lost its rest.
  if (cutByShrink(reader)) raiseCutRecord();
  read.complete = true;
  return read;
}

// The same through a reader of its own: reading the record moves no reading position and changes
// no program-wide value, however it ends.
template <class OnLine = IgnoreLines>
RecordRead readRecordAt(int64_t start, CatalogRecord& record, OnLine&& onLine = {},
                        int64_t firstLine = 1) {
  FileReader reader;
  return readRecordWith(reader, start, &record, onLine, firstLine);
}
// Only the lines, to onLine.
template <class OnLine>
RecordRead readRecordLinesAt(int64_t start, OnLine&& onLine, int64_t firstLine = 1) {
  FileReader reader;
  return readRecordWith(reader, start, nullptr, onLine, firstLine);
}

// ---- The browsing values -----------------------------------------------------------------------

// Empties the eleven fields of currentRecord and clears recordHasMoreLines.
void clearRecord();

// Reads the next record from the file position into currentRecord, starting again at byte 1
// when the file stands at its end, and sets recordStart where it begins. Fields the record lacks
// keep their values. Leaves the file behind the record's marker line, or at the end of the
// readable data. A read that fails leaves the record, the values and the file position as they
// were.
void readRecord();

// Makes the record that begins at `start` current: read whole into an empty record, the values
// set from it, the file position behind it. A read that fails changes nothing.
void makeRecordCurrent(int64_t start);

// Keeps the browsing values and the shared reading position while work reads or moves elsewhere,
// and puts them back when it ends, however it ends (a RunError, a stop key), unless keep() was
// called: the view, a search that is stopped, the list.
struct BrowsingKept {
  CatalogRecord record = currentRecord;
  bool hasMoreLines = recordHasMoreLines;
  int64_t position = recordPosition;
  int64_t start = recordStart;
  int64_t length = fileLength;
  int64_t target = seekTarget;
  int64_t reading = fileIsOpen() ? tellPosition() : 0;
  bool kept = false;

  // What the work changed stays.
  void keep() { kept = true; }
  // Puts everything back now.
  void putBack();
  ~BrowsingKept() {
    if (!kept) putBack();
  }
};
