#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/export.h"
#include "catalog/records.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

// The export's formats as constant data: how each byte of the catalog is spelled in each place a
// format puts it, and one row per format with all that tells the formats apart. The writer
// (catalog/export.cpp) and the command line read the same rows.

namespace exporting {

// ---- How each byte of the catalog is written ---------------------------------------------------

// One code page 437 byte as written out: up to seven bytes of UTF-8 or escape, and how many.
// Eight bytes in all, so that one fixed-size copy writes any of them.
struct Spelling {
  char bytes[7];
  uint8_t length;
};
using Spellings = std::array<Spelling, 256>;

constexpr Spelling makeSpelling(std::string_view text) {
  Spelling spelling{};
  for (std::size_t i = 0; i < text.size(); ++i) spelling.bytes[i] = text[i];
  spelling.length = static_cast<uint8_t>(text.size());
  return spelling;
}

// The character in UTF-8 as the screen shows it: the exportControls (Tab, LF, CR) stay what they
// are, every other code becomes its code page 437 glyph (ESC its arrow, 0x7F its house sign), so
// that no byte of the catalog can act on a terminal the export is read in.
constexpr Spelling utf8Spelling(int code) {
  const char32_t c = exportControls[static_cast<std::size_t>(code)] ? static_cast<char32_t>(code)
                                                                    : cp437ToUnicode[code];
  Spelling spelling{};
  spelling.length = static_cast<uint8_t>(encodeUtf8(c, spelling.bytes));
  return spelling;
}

// The character inside a JSON string: quote, backslash and control bytes escaped.
constexpr Spelling jsonSpelling(int code) {
  constexpr char hex[] = "0123456789abcdef";
  switch (code) {
    case '"': return makeSpelling("\\\"");
    case '\\': return makeSpelling("\\\\");
    case '\b': return makeSpelling("\\b");
    case '\t': return makeSpelling("\\t");
    case '\n': return makeSpelling("\\n");
    case '\f': return makeSpelling("\\f");
    case '\r': return makeSpelling("\\r");
    default:
      if (code >= 0x20) return utf8Spelling(code);
      const char escape[] = {'\\', 'u', '0', '0', hex[code >> 4], hex[code & 15]};
      return makeSpelling({escape, sizeof escape});
  }
}

// `spelling` inside a quoted CSV field: every quote doubled.
constexpr Spelling csvQuoted(Spelling spelling) {
  Spelling quoted{};
  for (int i = 0; i < spelling.length; ++i) {
    quoted.bytes[quoted.length++] = spelling.bytes[i];
    if (spelling.bytes[i] == '"') quoted.bytes[quoted.length++] = '"';
  }
  return quoted;
}

enum class Context { csvField, jsonString, jsonStringInCsvField };

constexpr Spellings spellingsFor(Context context) {
  Spellings spellings{};
  for (int code = 0; code < 256; ++code) {
    switch (context) {
      case Context::csvField: spellings[code] = csvQuoted(utf8Spelling(code)); break;
      case Context::jsonString: spellings[code] = jsonSpelling(code); break;
      case Context::jsonStringInCsvField: spellings[code] = csvQuoted(jsonSpelling(code)); break;
    }
  }
  return spellings;
}

inline constexpr Spellings csvFieldSpellings = spellingsFor(Context::csvField);
inline constexpr Spellings jsonStringSpellings = spellingsFor(Context::jsonString);
inline constexpr Spellings jsonInCsvSpellings = spellingsFor(Context::jsonStringInCsvField);

// The longest spelling of any byte, which bounds the room a text takes.
inline constexpr std::size_t longestSpelling = 6;
constexpr std::size_t longestIn(const Spellings& spellings) {
  std::size_t longest = 0;
  for (const Spelling& spelling : spellings)
    longest = std::max<std::size_t>(longest, spelling.length);
  return longest;
}
static_assert(longestIn(jsonStringSpellings) == longestSpelling &&
              longestIn(jsonInCsvSpellings) == longestSpelling &&
              longestIn(csvFieldSpellings) < longestSpelling);

// ---- The formats -------------------------------------------------------------------------------

// A short piece of a format written for every line, copied in one fixed-size move.
struct LinePiece {
  char bytes[23];
  uint8_t length;
};
constexpr LinePiece linePiece(std::string_view text) {
  if (text.size() > sizeof LinePiece{}.bytes) throw "piece too long";
  LinePiece piece{};
  for (std::size_t i = 0; i < text.size(); ++i) piece.bytes[i] = text[i];
  piece.length = static_cast<uint8_t>(text.size());
  return piece;
}

// Everything that tells one format of the export from another. A record is written as
// numberLead, its number, positionLead, its reading position, then each line: its lead-in, its
// text (for lines 1 to 11 in quotes where quotesFields and needsQuotes say so), its end; then the
// record's end.
struct FormatRow {
  std::string_view name;    // as --export= names it
  std::string_view header;  // before the first record
  std::string_view numberLead;
  std::string_view positionLead;
  // Before the text of lines 1 to 11, of line 12, and of each line after it.
  std::array<LinePiece, fieldLines + 2> lineLeads;
  LinePiece fieldEnd;     // after the text of lines 1 to 11
  LinePiece moreLineEnd;  // after the text of each line from the twelfth on
  const Spellings* fieldSpellings;
  const Spellings* moreLineSpellings;
  bool quotesFields;
  std::string_view moreLinesEnd;    // after the last line of a record that had lines past 11
  std::string_view noMoreLinesEnd;  // after the last line of one that had none
  std::string_view closedEnd;       // the record's last bytes when its marker line closed it
  std::string_view unclosedEnd;     // when the data ended first
  // Written as UTF-16 little-endian, a byte order mark first (the header's, in UTF-8 here): the
  // spreadsheet's own Unicode text, which it opens with its characters whatever the locale.
  bool utf16;
};

// The formats, in the order of ExportFormat. In CSV the lines from the twelfth on are the strings
// of one JSON array in one cell. CSV for Excel is the CSV with a tab between fields, in UTF-16,
// which Excel opens by a double click one field a cell and with every accent, where the list
// separator is a comma and where it is a semicolon alike (see the README).
// clang-format off
inline constexpr std::array<FormatRow, 3> formatRows = {{
    {"csv",
     "number,position,imageName,libraryName,title,description1,description2,description3,"
     "description4,description5,description6,description7,description8,moreLines,closed\r\n",
     "", ",",
     {linePiece(","), linePiece(","), linePiece(","), linePiece(","), linePiece(","),
      linePiece(","), linePiece(","), linePiece(","), linePiece(","), linePiece(","),
      linePiece(","), linePiece(",\"[\"\""), linePiece(",\"\"")},
     linePiece(""), linePiece("\"\""),
     &csvFieldSpellings, &jsonInCsvSpellings, true,
     "]\",", ",[],", "true\r\n", "false\r\n", false},
    {"jsonl",
     "",
     "{\"number\":", ",\"position\":",
     {linePiece(",\"imageName\":\""), linePiece(",\"libraryName\":\""), linePiece(",\"title\":\""),
      linePiece(",\"description\":[\""), linePiece(",\""), linePiece(",\""), linePiece(",\""),
      linePiece(",\""), linePiece(",\""), linePiece(",\""), linePiece(",\""),
      linePiece("],\"moreLines\":[\""), linePiece(",\"")},
     linePiece("\""), linePiece("\""),
     &jsonStringSpellings, &jsonStringSpellings, false,
     "]", "],\"moreLines\":[]", ",\"closed\":true}\n", ",\"closed\":false}\n", false},
    {"csv-excel",
     "\xEF\xBB\xBF"
     "number\tposition\timageName\tlibraryName\ttitle\tdescription1\tdescription2\tdescription3\t"
     "description4\tdescription5\tdescription6\tdescription7\tdescription8\tmoreLines\tclosed\r\n",
     "", "\t",
     {linePiece("\t"), linePiece("\t"), linePiece("\t"), linePiece("\t"), linePiece("\t"),
      linePiece("\t"), linePiece("\t"), linePiece("\t"), linePiece("\t"), linePiece("\t"),
      linePiece("\t"), linePiece("\t\"[\"\""), linePiece(",\"\"")},
     linePiece(""), linePiece("\"\""),
     &csvFieldSpellings, &jsonInCsvSpellings, true,
     "]\"\t", "\t[]\t", "true\r\n", "false\r\n", true},
}};
// clang-format on
static_assert(formatRows[static_cast<std::size_t>(ExportFormat::csv)].name == "csv" &&
              formatRows[static_cast<std::size_t>(ExportFormat::jsonLines)].name == "jsonl" &&
              formatRows[static_cast<std::size_t>(ExportFormat::csvForExcel)].name == "csv-excel");

// The room a record's start takes at the most: its leads and two numbers of up to 20 digits.
inline constexpr std::size_t recordStartRoom = 64;
static_assert([] {
  for (const FormatRow& row : formatRows)
    if (row.numberLead.size() + row.positionLead.size() + 2 * 20 > recordStartRoom) return false;
  return true;
}());

}  // namespace exporting

// The format that --export=NAME names; none for a name no format has.
inline std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  for (std::size_t i = 0; i < exporting::formatRows.size(); ++i)
    if (exporting::formatRows[i].name == name) return static_cast<ExportFormat>(i);
  return std::nullopt;
}

// The formats' names in the table's order, the last two joined by `beforeLast`, the others by a
// comma: "csv, jsonl or csv-excel".
inline std::string exportFormatNames(std::string_view beforeLast) {
  std::string names;
  const auto& rows = exporting::formatRows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) names += i + 1 == rows.size() ? beforeLast : ", ";
    names += rows[i].name;
  }
  return names;
}
