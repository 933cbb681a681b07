#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One catalog entry: the first eleven lines of a record. An absent field is the empty text.
struct CatalogRecord {
  std::string imageName;
  std::string libraryName;
  std::string title;
  std::array<std::string, 8> descriptionLines;
};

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
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  for (const CasePair pair : accentedCasePairs) table[pair.small] = pair.capital;
  return table;
}();

// The byte in capitals, by upperCases.
constexpr char upperCase(char c) {
  return static_cast<char>(upperCases[static_cast<unsigned char>(c)]);
}

// True for a line that closes a record: its first three characters, upper-cased, are the marker.
bool isMarkerLine(std::string_view line);

// Stores the line with the given number (from 1) of the record being read into currentRecord:
// line 1 also takes recordPosition from the file position behind it; lines past 11 are dropped,
// and only noted in recordHasMoreLines.
void storeRecordLine(int lineNumber, std::string&& line);

// Empties the eleven fields of currentRecord and clears recordHasMoreLines.
void clearRecord();

// Reads the next record from the file position into currentRecord, starting again at byte 1
// when the file stands at its end, and sets recordStart where it begins. Fields the record lacks
// keep their values. Leaves the file behind the record's marker line, or at the end of the
// readable data.
void readRecord();
