#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/catalog_file.h"
#include "tests/test_support.h"

namespace {

// What one readLine gives: the line (cut to textLimit bytes, and whether it was), and the
// position after it.
struct LineRead {
  std::string text;
  bool cut;
  int64_t positionAfter;
  bool operator==(const LineRead&) const = default;
};

void PrintTo(const LineRead& read, std::ostream* out) {
  *out << testing::PrintToString(read.text.substr(0, 40)) << (read.cut ? " cut" : "") << " ("
       << read.text.size() << " bytes) to " << read.positionAfter;
}

// The line rules, one byte at a time, from 0-based `offset` to the end of the readable data.
std::vector<LineRead> modelLines(const std::string& bytes, std::size_t offset, bool lineFeedEnds) {
  std::vector<LineRead> lines;
  std::size_t i = offset;
  bool stopped = false;
  while (!stopped && i < bytes.size() && bytes[i] != endOfData) {
    std::string text;
    bool held = false;       // LF ends: a CR waiting for the byte after it
    bool afterFeed = false;  // CR ends: the last text byte was an LF
    for (;;) {
      if (i == bytes.size() || bytes[i] == endOfData) {
        stopped = i < bytes.size();
        if (held) text += '\r';
        break;
      }
      const char byte = bytes[i++];
      if (lineFeedEnds) {
        if (byte == '\n') break;
        if (byte == '\0') continue;
        if (held) text += '\r';
        held = byte == '\r';
        if (!held) text += byte;
      } else {
        if (byte == '\r' && !afterFeed) {
          if (i < bytes.size() && bytes[i] == '\n') ++i;
          break;
        }
        if (byte == '\0') continue;
        afterFeed = byte == '\n';
        text += byte;
      }
    }
    const bool cut = text.size() > textLimit;
    if (cut) text.resize(textLimit);
    lines.push_back({text, cut, static_cast<int64_t>(i) + 1});
  }
  return lines;
}

// Every line to the end of the readable data, each by readLineLent or readLineInto at random.
std::vector<LineRead> readerLines(std::mt19937& random) {
  std::vector<LineRead> lines;
  std::string line = "left over";
  while (!atEnd()) {
    std::string_view text;
    if (random() % 2 == 0) {
      readLineInto(line);
      text = line;
    } else {
      text = readLineLent(line);
    }
    lines.push_back({std::string(text), catalogFile.lineCut, tellPosition()});
  }
  return lines;
}

// Random catalogs of plain text, line-end bytes, NULs, 0x1A and high bytes, now and then a run
// over the text limit, read from random positions in both line-end modes: readLineInto and
// readLineLent give exactly what the byte-by-byte rules give, across every block edge.
TEST(LineReaderTest, ReadsExactlyAsTheByteByByteRules) {
  std::mt19937 random(14);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  constexpr char specials[] = {'\r', '\n', '\0', '\xB3', '\xFF', ' '};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const bool lineFeedFile = round % 2 == 1;
    const std::string end = lineFeedFile ? "\n" : "\r\n";
    std::string bytes;
    const int size = pick(0, 300000);
    while (static_cast<int>(bytes.size()) < size) {
      const int kind = pick(0, 99);
      if (kind < 3 && !lineFeedFile)
        bytes += specials[pick(0, 5)];
      else if (kind < 10)
        bytes += kind < 7 ? end : "\r\n";
      else if (kind < 11)
        bytes += end + std::string(textLimit + pick(-1, 1), 'L') + end;
      else if (kind < 12 && lineFeedFile)
        bytes += specials[pick(0, 5)];
      else
        bytes += std::string(pick(1, 40), static_cast<char>(pick('a', 'z')));
    }
    // One 0x1A in some files, so that reading from most seeks stops there and before it.
    if (round % 3 == 0 && !bytes.empty())
      bytes[static_cast<std::size_t>(pick(0, size - 1))] = endOfData;
    // LF ends need a file whose first bytes hold LFs and no CR.
    if (lineFeedFile) bytes = std::string(8, 'x') + "\n" + bytes;
    ScratchDirectory directory;
    directory.write("LINES.DAT", bytes);
    openForReading("LINES.DAT");
    const bool lineFeedEnds = catalogFile.lineFeedEnds;
    EXPECT_EQ(lineFeedEnds,
              lineFeedFile && bytes.substr(0, lineEndSample).find('\r') == std::string::npos);
    for (int seek = 0; seek < 4; ++seek) {
      const std::size_t offset =
          seek == 0 || bytes.empty() ? 0 : static_cast<std::size_t>(pick(0, size));
      SCOPED_TRACE(offset);
      seekPosition(static_cast<int64_t>(offset) + 1);
      ASSERT_EQ(readerLines(random), modelLines(bytes, offset, lineFeedEnds));
    }
    closeFile();
  }
}

}  // namespace
