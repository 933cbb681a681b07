#pragma once
// The record rules as a model for the tests: the records are what reading the bytes from byte 1
// gives, line by line, and each action names one of them; and random catalogs to check them on.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/records.h"
#include "platform/data_file/line_splitter.h"

struct ModelRecord {
  int64_t start;                    // 0-based
  int64_t end;                      // after its marker line, or the end of the data
  bool closed;                      // a marker line ends it
  std::vector<std::string> lines;   // its marker line too, last
  std::vector<int64_t> lineStarts;  // 0-based, one a line
};

struct CatalogModel {
  explicit CatalogModel(const std::string& bytes) : bytes(bytes) {
    const std::string_view sample = std::string_view(bytes).substr(0, 4096);
    lineFeedEnds =
        sample.find('\n') != std::string_view::npos && sample.find('\r') == std::string_view::npos;
    end = std::min(bytes.find('\x1A'), bytes.size());
    std::size_t at = 0;
    while (at < end) {
      ModelRecord record{static_cast<int64_t>(at), 0, false, {}, {}};
      while (at < end && !record.closed) {
        record.lineStarts.push_back(static_cast<int64_t>(at));
        record.lines.push_back(line(at));
        record.closed = isMarkerLine(record.lines.back());
      }
      record.end = static_cast<int64_t>(at);
      records.push_back(std::move(record));
    }
  }

  // One line from `at` as readLine splits it, cut to textLimit bytes.
  std::string line(std::size_t& at) const {
    std::string text;
    const auto take = [&](char c) {
      if (text.size() < textLimit) text += c;
    };
    bool afterLineFeed = false, carriageReturnHeld = false;
    while (at < end) {
      const char c = bytes[at++];
      if (lineFeedEnds) {
        if (c == '\n') return text;
        if (c == '\0') continue;
        if (carriageReturnHeld) take('\r');
        carriageReturnHeld = c == '\r';
        if (!carriageReturnHeld) take(c);
        continue;
      }
      if (c == '\r' && !afterLineFeed) {
        if (at < end && bytes[at] == '\n') ++at;
        return text;
      }
      if (c == '\0') continue;
      afterLineFeed = c == '\n';
      take(c);
    }
    if (carriageReturnHeld) take('\r');
    return text;
  }

  std::string imageName(std::size_t record) const {
    const auto& lines = records[record].lines;
    return lines.empty() || isMarkerLine(lines[0]) ? "" : lines[0];
  }

  std::size_t count() const { return records.size(); }
  std::size_t next(std::size_t current) const { return (current + 1) % count(); }
  std::size_t last() const { return count() - 1; }

  // The record Previous shows, and whether it beeps.
  std::pair<std::size_t, bool> previous(std::size_t current) const {
    if (current == 0) return {0, true};
    for (std::size_t i = current - 1; i > 0; --i)
      if (imageName(i) != imageName(current)) return {i, false};
    return {0, true};
  }

  // The record a search for upper-case `text` shows, from `current` on round to it again; none
  // when no record closed by a marker line holds it.
  std::optional<std::size_t> find(std::size_t current, const std::string& text) const {
    for (std::size_t k = 1; k <= count(); ++k) {
      const std::size_t i = (current + k) % count();
      if (!records[i].closed) continue;
      for (const auto& l : records[i].lines) {
        std::string upper = l;
        for (char& c : upper) c = upperCase(c);
        if (!l.empty() && upper.find(text) != std::string::npos) return i;
      }
    }
    return std::nullopt;
  }

  const std::string& bytes;
  bool lineFeedEnds = false;
  std::size_t end = 0;
  std::vector<ModelRecord> records;
};

// Random catalogs: records of 0 to 2,000 bytes of words, names from a small set so that
// neighbours share them, lone CRs and LFs, LF CR runs, NULs, text that looks like marker lines,
// CR, CR LF or LF line ends, now and then no marker line at the end or a 0x1A there.
inline std::string randomCatalog(std::mt19937& random) {
  using namespace std::string_view_literals;
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  static constexpr std::string_view names[] = {"IMG0001", "IMG0001", "IMG0002",
                                               "X",       "",        "A LONGER IMAGE NAME"};
  static const std::string_view pieces[] = {"harbour", "PA",       "'pa",      "'",      " ",
                                            "Lantern", "\n",       "\r",       "\0"sv,   "\n\r",
                                            "ab",      "\n\r\n\r", "\0\0\r"sv, "x\n\0"sv};
  const bool lineFeeds = pick(0, 3) == 0;
  const std::string_view lineEnd =
      lineFeeds ? (pick(0, 1) ? "\n" : "\r\n") : (pick(0, 3) == 0 ? "\r" : "\r\n");
  const int recordCount = pick(0, 30);
  std::string bytes;
  for (int r = 0; r < recordCount; ++r) {
    const int size = pick(0, 2000);
    std::string record = std::string(names[pick(0, std::size(names) - 1)]) + std::string(lineEnd);
    while (static_cast<int>(record.size()) < size) {
      const int words = pick(0, 12);
      for (int w = 0; w < words; ++w) record += pieces[pick(0, std::size(pieces) - 1)];
      record += lineEnd;
    }
    bytes += record;
    if (r + 1 == recordCount && pick(0, 4) == 0) break;
    bytes += pick(0, 1) ? "'PA" : "'pa -";
    bytes += lineEnd;
  }
  if (lineFeeds) {
    // Line ends are LF where the first 4 KiB hold no CR.
    std::string head = bytes.substr(0, 4096);
    head.erase(std::remove(head.begin(), head.end(), '\r'), head.end());
    bytes = head + bytes.substr(std::min<std::size_t>(bytes.size(), 4096));
  }
  if (pick(0, 5) == 0) bytes += '\x1A';
  return bytes;
}
