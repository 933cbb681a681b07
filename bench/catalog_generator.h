#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

// Writes an invented catalog of about `targetBytes` bytes to `path`: records of eleven CR LF
// lines of varied length, each closed by a marker line. When `hitText` is not empty it stands
// only in the last-but-one record's title, so a search for it runs nearly the whole file.
// Words are drawn from a small vocabulary in mixed case, like a real catalog; with `accented`
// every word holds a code page 437 letter with an accent, in either case.
inline bool writeCatalog(const std::string& path, int64_t targetBytes, std::string_view hitText,
                         uint32_t seed = 1, bool accented = false) {
  static constexpr std::string_view plainWords[] = {
      "harbour", "Lantern", "meadow", "Granite", "willow", "copper",  "Orchard", "falcon",
      "Bridge",  "thistle", "marble", "Summit",  "ember",  "glacier", "Reed",    "saffron",
      "tower",   "Quarry",  "nimbus", "cobalt",  "Ferry",  "juniper", "dune",    "Velvet"};
  // clang-format off
  static constexpr std::string_view accentedWords[] = {
      "Z\x81rich",  "\x90" "COLE", "caf\x82",      "Gr\x94\xE1" "e", "\x8Flesund", "gar\x87on",
      "\x92sir",    "se\xA4or",    "M\x99LLER",    "b\x84ren",       "\x8E" "GIR", "\x86ngstr\x94m",
      "\x80" "A",   "\x91ther",    "SE\xA5OR",     "\xE5igma",       "\xED" "i",   "\xE4\xE8",
      "\x82t\x82", "F\x9ANF",     "fa\x87" "ade", "na\x8Fve",       "cr\x88me",   "d\x82j\x85"};
  // clang-format on
  static_assert(std::size(plainWords) == std::size(accentedWords));
  const std::string_view* words = accented ? accentedWords : plainWords;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto sentence = [&](int wordCount) {
    std::string text;
    for (int i = 0; i < wordCount; ++i) {
      if (i > 0) text += ' ';
      text += words[pick(0, static_cast<int>(std::size(plainWords)) - 1)];
    }
    return text;
  };
  int64_t written = 0;
  int64_t number = 0;
  bool hitWritten = hitText.empty();
  std::string record;
  while (written < targetBytes || !hitWritten) {
    record.clear();
    const bool last = written >= targetBytes;
    const bool hitHere = !hitWritten && last;
    record += "IMG" + std::to_string(number++ % 10000000) + "\r\n";
    record += "Library " + sentence(1) + "\r\n";
    record +=
        (hitHere ? "Title " + std::string(hitText) + " " + sentence(2) : sentence(pick(3, 8))) +
        "\r\n";
    const int descriptionCount = pick(0, 8);
    for (int i = 0; i < descriptionCount; ++i) record += sentence(pick(2, 10)) + "\r\n";
    record += "'PA\r\n";
    if (hitHere) {
      hitWritten = true;
      record += "IMGLAST\r\nLibrary end\r\nThe last record\r\n'PA\r\n";
    }
    std::fwrite(record.data(), 1, record.size(), out);
    written += static_cast<int64_t>(record.size());
  }
  return std::fclose(out) == 0;
}
