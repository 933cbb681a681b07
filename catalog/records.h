#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/data_file/catalog_file.h"
#include "platform/text/cp437.h"

// One catalog entry: the first eleven lines of a record. An absent field is the empty text.
struct CatalogRecord {
  std::string imageName;
  std::string libraryName;
  std::string title;
  std::array<std::string, 8> descriptionLines;
};
// The lines of a record that are its fields: image name, library name, title and the eight
// description lines; the lines after them are shown only in the view and exported apart.
inline constexpr int64_t fieldLines =
    3 + std::tuple_size_v<decltype(CatalogRecord::descriptionLines)>;

// The record the user sees; overwritten in place by every read.
inline CatalogRecord currentRecord;
// True when the record read into currentRecord had lines past the eleventh; clearRecord resets it.
inline bool recordHasMoreLines = false;
// The position right after line 1 of the record read last; 0 before any.
inline int64_t recordPosition = 0;
// The byte where the reading of the current record began (after the wrap to byte 1 when it
// wrapped), also when that reading failed part-way; 0 before any read.
inline int64_t recordStart = 0;
// The data file's size in bytes, taken at start-up and again by Last.
inline int64_t fileLength = 0;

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
  int64_t start = 0;       // the 1-based position where the record's reading began
  int64_t lineNumber = 0;  // lines of the record taken, the marker line not counted
  bool closed = false;     // a marker line closed the record
  bool complete = false;   // the record's reading ended: at its marker line or the data's end
  std::string line;        // the line read last where the file's buffer could not lend it
};

// Takes the next line of the bytes: its number in its record (from 1), or 0 for the marker line
// that closes the record. The line after a complete record begins a new one.
inline int64_t assembleLine(RecordAssembler& record, std::string_view text) {
  if (record.complete) record = RecordAssembler{.line = std::move(record.line)};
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

// Starts a record at the reading position.
void beginRecord(RecordAssembler& record);

// Reads the lines of the record begun at the reading position, or goes on with it where a
// failure of onLine broke its reading off, until its marker line or the end of the data: hands
// each to onLine(lineNumber, text) as assembleLine numbers it, the text valid until the next
// read. The first line is read without looking for the end, so at the end it raises 62.
template <class OnLine>
void readRecordLines(RecordAssembler& record, OnLine&& onLine) {
  while (!record.complete) {
    if (record.lineNumber > 0 && atEnd()) {
      record.complete = true;
      return;
    }
    const std::string_view text = readLineLent(record.line);
    onLine(assembleLine(record, text), text);
  }
}

// Stores the line with the given number (from 1) of the record being read into currentRecord:
// line 1 also takes recordPosition from the file position behind it; lines past 11 are dropped,
// and only noted in recordHasMoreLines.
void storeRecordLine(int64_t lineNumber, std::string_view line);

// Empties the eleven fields of currentRecord and clears recordHasMoreLines.
void clearRecord();

// Reads the next record from the file position into currentRecord, starting again at byte 1
// when the file stands at its end, and sets recordStart where it begins. Fields the record lacks
// keep their values. Leaves the file behind the record's marker line, or at the end of the
// readable data.
void readRecord();
