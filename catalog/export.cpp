#include "catalog/export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vectors.h"

#if VELMAR_SSE2
#include <emmintrin.h>
#endif

#include "catalog/export_formats.h"
#include "catalog/record_filter.h"
#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "platform/console/keys.h"
#include "platform/data_file/catalog_file.h"
#include "platform/run_error.h"
#include "platform/standard_output.h"
#include "platform/text/cp437.h"
#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace {

using namespace exporting;

// ---- Eight bytes at a time ---------------------------------------------------------------------

constexpr uint64_t everyByte(uint8_t byte) { return 0x0101010101010101ull * byte; }
constexpr uint64_t highBits = everyByte(0x80);

// Nonzero when one of the eight bytes of `word` is zero.
constexpr uint64_t zeroByte(uint64_t word) { return (word - everyByte(1)) & ~word & highBits; }
// Nonzero when one of the eight bytes is `byte`.
constexpr uint64_t byteEquals(uint64_t word, uint8_t byte) {
  return zeroByte(word ^ everyByte(byte));
}
// Nonzero when one of the eight bytes is below 0x20.
constexpr uint64_t controlByte(uint64_t word) {
  return (word - everyByte(0x20)) & ~word & highBits;
}

#if !VELMAR_SSE2 && !VELMAR_NEON
// Nonzero unless all eight bytes are printable ASCII other than quote and backslash, which every
// context writes as they are.
constexpr uint64_t notPlain(uint64_t word) {
  return (highBits & (word | (word - everyByte(0x20)) | (word + everyByte(1)))) |
         byteEquals(word, '"') | byteEquals(word, '\\');
}
#endif

uint64_t loadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether a CSV field must stand in quotes: it holds a quote, a comma or a control byte (Tab, LF
// and CR as they are, the others as their glyphs).
bool needsQuotes(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if VELMAR_SSE2
  const auto marked = [](const char* from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // Control bytes are those below 0x20 as unsigned bytes: compared as signed, 0x80 to 0xFF
    // are below too, and are taken out again.
    const __m128i controls = _mm_andnot_si128(_mm_cmplt_epi8(bytes, _mm_setzero_si128()),
                                              _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    const __m128i marks =
        _mm_or_si128(controls, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
    return _mm_movemask_epi8(marks) != 0;
  };
  if (text.size() >= 16) {
    for (; end - p >= 16; p += 16)
      if (marked(p)) return true;
    return p < end && marked(end - 16);
  }
#elif VELMAR_NEON
  const auto marked = [](const char* from) {
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(from));
    const uint8x16_t marks =
        vorrq_u8(vcltq_u8(bytes, vdupq_n_u8(0x20)),
                 vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('"')), vceqq_u8(bytes, vdupq_n_u8(','))));
    return vmaxvq_u8(marks) != 0;
  };
  if (text.size() >= 16) {
    for (; end - p >= 16; p += 16)
      if (marked(p)) return true;
    return p < end && marked(end - 16);
  }
#endif
  for (; end - p >= 8; p += 8) {
    const uint64_t word = loadWord(p);
    if (controlByte(word) | byteEquals(word, '"') | byteEquals(word, ',')) return true;
  }
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == '"' || *p == ',') return true;
  return false;
}

// Writes `text` at `out` in `spellings` and returns the end. `out` has room for
// text.size() * longestSpelling bytes and eight more. Runs of plain bytes are copied as they are,
// sixteen at a time where the processor has the vectors for it (every x86-64 and ARM64 has).
char* spell(char* out, std::string_view text, const Spellings& spellings) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto spellOne = [&](char byte) {
    const Spelling& spelling = spellings[static_cast<unsigned char>(byte)];
    std::memcpy(out, &spelling, sizeof spelling);
    out += spelling.length;
  };
#if VELMAR_SSE2
  // Plain bytes are 0x20 to 0x7E but quote and backslash: as signed bytes, those from 0x20 up
  // that are not 0x7F, '"' or '\\'.
  const auto specials = [](__m128i bytes) {
    const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(marks));
  };
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const unsigned marks = specials(bytes);
    if (marks == 0) {
      p += 16;
      out += 16;
      continue;
    }
    const int plain = std::countr_zero(marks);
    p += plain;
    out += plain;
    spellOne(*p++);
  }
  // The last bytes, seen through the sixteen that end the text when it has them.
  if (p < end && text.size() >= 16) {
    const auto tail = static_cast<std::size_t>(end - p);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    if ((specials(bytes) >> (16 - tail)) == 0) {
      std::memcpy(out, p, tail);
      return out + tail;
    }
  }
#elif VELMAR_NEON
  // Plain bytes are 0x20 to 0x7E but quote and backslash. Four mask bits per byte.
  const auto specials = [](uint8x16_t bytes) {
    const uint8x16_t marks =
        vorrq_u8(vorrq_u8(vcltq_u8(bytes, vdupq_n_u8(0x20)), vcgeq_u8(bytes, vdupq_n_u8(0x7F))),
                 vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('"')), vceqq_u8(bytes, vdupq_n_u8('\\'))));
    return nibbleMaskOf(marks);
  };
  while (end - p >= 16) {
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(p));
    vst1q_u8(reinterpret_cast<uint8_t*>(out), bytes);
    const uint64_t marks = specials(bytes);
    if (marks == 0) {
      p += 16;
      out += 16;
      continue;
    }
    const int plain = std::countr_zero(marks) / 4;
    p += plain;
    out += plain;
    spellOne(*p++);
  }
  if (p < end && text.size() >= 16) {
    const auto tail = static_cast<std::size_t>(end - p);
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(end - 16));
    if ((specials(bytes) >> (4 * (16 - tail))) == 0) {
      std::memcpy(out, p, tail);
      return out + tail;
    }
  }
#else
  for (; end - p >= 8; p += 8) {
    if (notPlain(loadWord(p)) == 0) {
      std::memcpy(out, p, 8);
      out += 8;
    } else {
      for (int i = 0; i < 8; ++i) spellOne(p[i]);
    }
  }
#endif
  for (; p < end; ++p) spellOne(*p);
  return out;
}

// ---- The output buffer -------------------------------------------------------------------------

// Output goes out in writes of this size. A record is held until it is complete, so that a
// reading failure leaves only whole records behind: a record too large for the buffer makes it
// grow until the record is whole, and it is back at this size once the record has gone out.
constexpr std::size_t outputBytes = std::size_t{256} << 10;
// Room past the end for the fixed-size copies of spell().
constexpr std::size_t outputSlack = 8;
static_assert(textLimit * longestSpelling + 64 < outputBytes, "the emptied buffer holds any line");

struct Output {
  std::vector<char> buffer;     // room + outputSlack
  std::size_t room = 0;         // outputBytes, or more while a large record is held
  std::size_t used = 0;         // bytes of buffer waiting to go out
  std::size_t recordStart = 0;  // where the record being written begins in buffer
};

// The export's output, program-wide while it runs.
Output output;

// A write to standard output failed with this errno.
struct WriteFailure {
  int error;
};

// The format being written; its row says whether the bytes go out as UTF-16.
bool utf16Output = false;

// Writes `bytes` (whole UTF-8 characters) to standard output, as UTF-16 little-endian where the
// format says so.
void writeOut(std::string_view bytes) {
  int error = 0;
  if (utf16Output) {
    const std::u16string wide = utf8ToUtf16(bytes);
    std::string little;
    little.reserve(2 * wide.size());
    for (const char16_t unit : wide) {
      little += static_cast<char>(unit & 0xFF);
      little += static_cast<char>(unit >> 8);
    }
    error = writeStandardOutput(little.data(), little.size());
  } else {
    error = writeStandardOutput(bytes.data(), bytes.size());
  }
  if (error != 0) throw WriteFailure{error};
}

// Sends the first `count` bytes of the buffer and moves the rest to its front.
void sendOutput(std::size_t count) {
  if (count == 0) return;
  writeOut({output.buffer.data(), count});
  std::memmove(output.buffer.data(), output.buffer.data() + count, output.used - count);
  output.used -= count;
  output.recordStart -= std::min(output.recordStart, count);
}

// Makes room for `count` more bytes: sends the whole records before the one being written, and
// grows the buffer when that record alone fills it.
[[gnu::noinline]] void makeRoom(std::size_t count) {
  const auto fits = [&] { return output.room - output.used >= count; };
  if (!fits()) sendOutput(output.recordStart);
  if (!fits()) {
    output.room = std::max(2 * output.room, output.used + count);
    output.buffer.resize(output.room + outputSlack);
  }
}

// Room for `count` more bytes (and the slack) at the buffer's end.
inline char* reserveRoom(std::size_t count) {
  if (output.room - output.used < count) [[unlikely]]
    makeRoom(count);
  return output.buffer.data() + output.used;
}

// The buffer back at its size once a large record has gone out.
void shrinkOutput() {
  if (output.room == outputBytes || output.used > outputBytes) return;
  output.room = outputBytes;
  output.buffer.resize(output.room + outputSlack);
  output.buffer.shrink_to_fit();
}

void finishAt(const char* end) {
  output.used = static_cast<std::size_t>(end - output.buffer.data());
}

char* appendBytes(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

void putLiteral(std::string_view text) { finishAt(appendBytes(reserveRoom(text.size()), text)); }

// ---- Writing the formats ---------------------------------------------------------------------

// Writes `piece` at `out`, which has room for all of its bytes, and returns the end.
char* appendPiece(char* out, const LinePiece& piece) {
  std::memcpy(out, piece.bytes, sizeof piece.bytes);
  return out + piece.length;
}

const FormatRow& rowOf(ExportFormat format) { return formatRows[static_cast<std::size_t>(format)]; }

void putRecordStart(const FormatRow& row, int64_t number, int64_t position) {
  char* out = reserveRoom(recordStartRoom);
  out = appendBytes(out, row.numberLead);
  out = std::to_chars(out, out + 24, number).ptr;
  out = appendBytes(out, row.positionLead);
  finishAt(std::to_chars(out, out + 24, position).ptr);
}

// Writes line `lineNumber` of the record being written, its text as the file holds it.
void putLine(const FormatRow& row, int64_t lineNumber, std::string_view text) {
  // The text, its lead-in and end as fixed-size copies, and two quotes.
  char* out = reserveRoom(text.size() * longestSpelling + 2 * sizeof LinePiece{}.bytes + 2);
  const bool field = lineNumber <= fieldLines;
  out = appendPiece(
      out, row.lineLeads[static_cast<std::size_t>(std::min(lineNumber, fieldLines + 2) - 1)]);
  const bool quoted = field && row.quotesFields && needsQuotes(text);
  if (quoted) *out++ = '"';
  out = spell(out, text, field ? *row.fieldSpellings : *row.moreLineSpellings);
  if (quoted) *out++ = '"';
  finishAt(appendPiece(out, field ? row.fieldEnd : row.moreLineEnd));
}

// The end of a record after its last line and the empty fields it lacks.
void putRecordEnd(const FormatRow& row, bool hadMoreLines, bool closed) {
  putLiteral(hadMoreLines ? row.moreLinesEnd : row.noMoreLinesEnd);
  putLiteral(closed ? row.closedEnd : row.unclosedEnd);
}

// ---- Reading the records -----------------------------------------------------------------------

// The lines of the record being written that were cut to textLimit bytes, by their number in it.
std::vector<int64_t> cutLines;
// The name of the catalog as standard error shows it.
std::string catalogName;
// Whether a line of any record written was cut.
bool anyLineCut = false;

// Says on standard error which lines of record `number`, now written, were cut.
void reportCutLines(int64_t number) {
  for (const int64_t lineNumber : cutLines)
    writeStandardError("velmar: " + catalogName + ": record " + std::to_string(number) + ": line " +
                       std::to_string(lineNumber) + ": longer than " + std::to_string(textLimit) +
                       " bytes, cut\n");
  anyLineCut = anyLineCut || !cutLines.empty();
  cutLines.clear();
}

// Reads the record that begins at the reading position with readRecord's rules, and writes it as
// record `number`. Leaves the file where readRecord leaves it. A cut line is written as the reader
// cut it and noted in cutLines; the marker line's cut loses nothing, since all after its first
// three characters is ignored.
void exportRecord(const FormatRow& format, int64_t number) {
  const int64_t start = tellPosition();
  putRecordStart(format, number, start);
  cutLines.clear();
  const RecordRead read =
      readRecordWith(catalogFile.reading, start, nullptr, [&](const RecordLine& line) {
        if (line.number == 0) return;
        putLine(format, line.number, line.text);
        if (line.cut) cutLines.push_back(line.number);
      });
  int64_t lineNumber = read.lastLine;
  while (lineNumber < fieldLines) putLine(format, ++lineNumber, "");
  putRecordEnd(format, read.lastLine > fieldLines, read.closed);
}

// exportRecord, then the cut lines reported; a buffer grown for a large record sends it and goes
// back to its size.
void exportWholeRecord(const FormatRow& format, int64_t number) {
  exportRecord(format, number);
  reportCutLines(number);
  if (output.room != outputBytes) {
    sendOutput(output.used);
    shrinkOutput();
  }
}

// A record whose reading failed.
struct ReadFailure {
  int64_t number;
  int16_t errorCode;
};

// Why a record could not be read, as standard error says it.
std::string readFailureReason(const ReadFailure& failure) {
  if (failure.errorCode == errors::fileChanged) return "the file became shorter while it was read";
  return catalogFile.failure;
}

// Writes every record from the reading position, byte 1, to the end of the data, each cut line
// reported once its record is written. Stops at a record whose reading fails, with only the
// records before it in the buffer.
std::optional<ReadFailure> exportRecords(const FormatRow& format) {
  for (int64_t number = 1;; ++number) {
    output.recordStart = output.used;
    try {
      if (atEnd()) return std::nullopt;
      exportWholeRecord(format, number);
    } catch (const RunError& error) {
      output.used = output.recordStart;
      return ReadFailure{number, error.errorCode};
    }
  }
}

// Writes the records that hold `text` (in code page 437) where `field` looks, each with its number
// in the whole catalog, which a count of the records between them gives. Stops as exportRecords
// does.
std::optional<ReadFailure> exportRecordsHolding(const FormatRow& format, const std::string& text,
                                                FilterField field) {
  RecordFilter filter = beginFilter(text, field);
  filter.keep = SIZE_MAX;  // the hits of one stretch at a time, written and forgotten
  RecordScan numbers = recordScanFrom(1, 1, catalogFile.lineFeedEnds);
  while (!filter.done) {
    try {
      filterOn(filter);
    } catch (const RunError& error) {
      return ReadFailure{numbers.counted + 1, error.errorCode};
    }
    for (const int64_t start : filter.starts) {
      output.recordStart = output.used;
      try {
        numbers.untilStart = start;
        numbers.stopped = false;
        // A stretch about as long as the way to the record: hits close together (a text every
        // record holds) would otherwise read a whole MiB each.
        const auto ahead = static_cast<std::size_t>(std::max<int64_t>(start - 1 - numbers.at, 0));
        const std::size_t stretch = std::min(ahead + 4096, std::size_t{1} << 20);
        while (!numbers.stopped && !numbers.ended) countStretch(numbers, stretch);
        seekPosition(start);
        exportWholeRecord(format, numbers.counted);
      } catch (const RunError& error) {
        output.used = output.recordStart;
        return ReadFailure{numbers.counted, error.errorCode};
      }
    }
    filter.starts.clear();
  }
  return std::nullopt;
}

}  // namespace

int exportCatalog(const std::string& path, ExportFormat format,
                  const std::optional<std::string>& find, FilterField field) {
  prepareStandardOutput();
  catalogName = escapeName(path);
  try {
    openForReading(path.c_str());
  } catch (const RunError&) {
    writeStandardError("velmar: " + catalogName + ": " + openFailureReason() + "\n");
    return 1;
  }
  // What the file holds when the export begins is exported: appended records wait for the next.
  holdToOpeningSize();
  output = Output{};
  output.room = outputBytes;
  output.buffer.resize(outputBytes + outputSlack);
  anyLineCut = false;
  utf16Output = rowOf(format).utf16;
  int status = 0;
  try {
    putLiteral(rowOf(format).header);
    const std::optional<ReadFailure> failure =
        find ? exportRecordsHolding(rowOf(format), pastedText(*find), field)
             : exportRecords(rowOf(format));
    sendOutput(output.used);
    if (failure)
      writeStandardError("velmar: " + catalogName + ": record " + std::to_string(failure->number) +
                         ": " + readFailureReason(*failure) + "\n");
    status = failure || anyLineCut ? 1 : 0;
  } catch (const WriteFailure& error) {
    writeStandardError("velmar: write error: " + systemReason(error.error) + "\n");
    status = 1;
  }
  closeFile();
  output = Output{};
  return status;
}
