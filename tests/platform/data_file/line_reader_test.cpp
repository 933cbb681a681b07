#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/data_file/catalog_file.h"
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

// The line rules, one byte at a time, from 0-based `offset` to the end of the readable data;
// 0x1A ends it, or with `endOfDataEnds` false is text.
std::vector<LineRead> modelLines(const std::string& bytes, std::size_t offset, bool lineFeedEnds,
                                 bool endOfDataEnds = true) {
  const auto endsData = [&](std::size_t at) { return endOfDataEnds && bytes[at] == endOfData; };
  std::vector<LineRead> lines;
  std::size_t i = offset;
  bool stopped = false;
  while (!stopped && i < bytes.size() && !endsData(i)) {
    std::string text;
    bool held = false;       // LF ends: a CR waiting for the byte after it
    bool afterFeed = false;  // CR ends: the last text byte was an LF
    for (;;) {
      if (i == bytes.size() || endsData(i)) {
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

// Every line to the end of the readable data, each by readLineLent or readLine at random.
std::vector<LineRead> readerLines(std::mt19937& random) {
  std::vector<LineRead> lines;
  std::string line = "left over";
  while (!atEnd()) {
    std::string_view text;
    if (random() % 2 == 0) {
      line = readLine();
      text = line;
    } else {
      text = readLineLent(line);
    }
    lines.push_back({std::string(text), catalogFile.reading.lineCut, tellPosition()});
  }
  return lines;
}

// A number from `low` to `high`.
int pickBetween(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Plain text, line-end bytes, NULs and high bytes of about `size` bytes, now and then a run over
// the text limit; the other line end, bytes that are text in the mode, more often with CR ends.
std::string randomLines(std::mt19937& random, bool lineFeedFile, int size) {
  const auto pick = [&](int low, int high) { return pickBetween(random, low, high); };
  constexpr char specials[] = {'\r', '\n', '\0', '\xB3', '\xFF', ' '};
  const std::string end = lineFeedFile ? "\n" : "\r\n";
  std::string bytes;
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
  return bytes;
}

// Random catalogs of plain text, line-end bytes, NULs, 0x1A and high bytes, now and then a run
// over the text limit, read from random positions in both line-end modes: readLine and
// readLineLent give exactly what the byte-by-byte rules give, across every block edge.
TEST(LineReaderTest, ReadsExactlyAsTheByteByByteRules) {
  std::mt19937 random(14);
  const auto pick = [&](int low, int high) { return pickBetween(random, low, high); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const bool lineFeedFile = round % 2 == 1;
    std::string bytes = randomLines(random, lineFeedFile, pick(0, 300000));
    const int size = static_cast<int>(bytes.size());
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

// The splitter alone, in every mode, fed the bytes in stretches of random lengths (single bytes
// among them, so that a stretch ends at every kind of byte), with and without lending: the lines,
// their cuts and where each ends are the model's, 0x1A ending the data or read as text.
TEST(LineSplitterTest, SplitsAsTheModelAcrossEveryStretchEnd) {
  std::mt19937 random(19);
  const auto pick = [&](int low, int high) { return pickBetween(random, low, high); };
  for (int round = 0; round < 48; ++round) {
    SCOPED_TRACE(round);
    const bool lineFeedEnds = round % 2 == 1, endOfDataEnds = round % 4 < 2;
    std::string bytes = randomLines(random, lineFeedEnds, pick(0, 120000));
    for (int k = round % 3; k > 0 && !bytes.empty(); --k)
      bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))] = endOfData;
    const std::size_t offset = round < 8 ? 0 : static_cast<std::size_t>(pick(0, bytes.size()));
    const int longest = round % 3 == 0 ? 3 : 70000;  // tiny stretches, or up to whole blocks
    LineSplitter split{lineFeedEnds, endOfDataEnds};
    std::vector<LineRead> lines;
    std::string text;
    const auto deliver = [&](std::string_view line, std::size_t next) {
      lines.push_back({std::string(line), split.cut, static_cast<int64_t>(next) + 1});
      text.clear();
      startLine(split);
    };
    std::size_t at = offset;
    bool stopped = false;
    while (at < bytes.size() && !stopped) {
      const std::size_t count = std::min<std::size_t>(pick(1, longest), bytes.size() - at);
      for (std::size_t used = 0; used < count && !stopped;) {
        if (!split.started && pick(0, 1) == 1) {
          if (const LentLine lent = lendLine(split, bytes.data() + at + used, count - used);
              lent.text != nullptr) {
            used += lent.used;
            deliver({lent.text, lent.size}, at + used);
            continue;
          }
        }
        const Split part = splitLine(split, bytes.data() + at + used, count - used, text);
        used += part.used;
        if (part.end == SplitEnd::line) {
          deliver(text, at + used);
        } else if (part.end == SplitEnd::endOfData) {
          // The line in front of the 0x1A ends there, if one was begun.
          if (finishLine(split, text)) deliver(text, at + used);
          stopped = true;
        } else {
          ASSERT_EQ(used, count);
        }
      }
      at += count;
    }
    if (!stopped && finishLine(split, text)) deliver(text, bytes.size());
    EXPECT_EQ(lines, modelLines(bytes, offset, lineFeedEnds, endOfDataEnds));
  }
}

// In a plain stretch every line-end byte ends a line, with the LF after a CR: the lines the
// plain-stretch rule finds are the splitter's, in both modes.
TEST(LineSplitterTest, PlainStretchesEndLinesAtEveryLineEndByte) {
  std::mt19937 random(21);
  for (int round = 0; round < 200; ++round) {
    const bool lineFeedEnds = round % 2 == 1;
    const PlainStretch plain = plainStretchOf(lineFeedEnds);
    std::string bytes;
    for (int i = static_cast<int>(random() % 300); i > 0; --i) {
      const char byte = "ab\r\n"[random() % 4];
      // Leaves out the pair that breaks a plain stretch.
      if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == plain.breakFirst &&
          static_cast<unsigned char>(byte) == plain.breakSecond)
        continue;
      bytes += byte;
    }
    std::vector<int64_t> ends;  // where each line's next line begins, 1-based
    for (std::size_t at = 0; at < bytes.size(); ++at)
      if (static_cast<unsigned char>(bytes[at]) == plain.lineEnd) {
        const unsigned char after = at + 1 < bytes.size() ? bytes[at + 1] : 0;
        at += static_cast<std::size_t>(plainLineEndLength(plain, after)) - 1;
        ends.push_back(static_cast<int64_t>(at) + 2);
      }
    if (ends.empty() ? !bytes.empty() : ends.back() <= static_cast<int64_t>(bytes.size()))
      ends.push_back(static_cast<int64_t>(bytes.size()) + 1);
    std::vector<int64_t> split;
    for (const LineRead& line : modelLines(bytes, 0, lineFeedEnds))
      split.push_back(line.positionAfter);
    ASSERT_EQ(split, ends) << round;
  }
}

// From a random target, the line start found by looking back is at or before it, and the lines
// split from there are exactly the lines split from byte 1 that begin there or later, in files
// of lines and in runs of nothing but CR, LF, NUL and a letter.
TEST(LineSplitterTest, LooksBackToALineStartThatSplitsAsFromTheStart) {
  std::mt19937 random(20);
  const auto pick = [&](int low, int high) { return pickBetween(random, low, high); };
  static std::string bytes;
  const ReadBytes readBytes = [](int64_t offset, char* destination, std::size_t count) {
    const std::size_t from = std::min(static_cast<std::size_t>(offset), bytes.size());
    const std::size_t got = std::min(count, bytes.size() - from);
    std::memcpy(destination, bytes.data() + from, got);
    return got;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool lineFeedEnds = round % 2 == 1;
    bytes = randomLines(random, lineFeedEnds, pick(1, 150000));
    // Runs of line-end bytes and NULs alone, where a CR's part follows from the bytes before it.
    if (round % 3 == 0) {
      bytes.clear();
      for (int i = pick(1, 3000); i > 0; --i) bytes += "a\r\n\0"[pick(0, 3)];
    }
    if (round % 4 >= 2) bytes[static_cast<std::size_t>(pick(0, int(bytes.size()) - 1))] = endOfData;
    const std::vector<LineRead> fromStart = modelLines(bytes, 0, lineFeedEnds, false);
    for (int target = 0; target < 30; ++target) {
      const int64_t wanted = pick(0, static_cast<int>(bytes.size()));
      const LineStartFound found = findLineStartAtOrBefore(wanted, lineFeedEnds, readBytes);
      const int64_t start = found.start;
      SCOPED_TRACE(wanted);
      ASSERT_LE(start, wanted);
      ASSERT_EQ(start, lineStartAtOrBefore(wanted, lineFeedEnds, readBytes));
      const std::string_view between = std::string_view(bytes).substr(
          static_cast<std::size_t>(start), static_cast<std::size_t>(wanted - start));
      EXPECT_EQ(found.plainToTarget, between.find_first_of("\r\n") == std::string_view::npos);
      std::vector<LineRead> later;
      for (const LineRead& line : fromStart)
        if (line.positionAfter - 1 > start) later.push_back(line);
      // A line that begins at `start` ends after it, so the lines after start are those of start.
      ASSERT_EQ(modelLines(bytes, static_cast<std::size_t>(start), lineFeedEnds, false), later);
    }
  }
}

}  // namespace
