// V, the view of the whole record, opened on a record that just fills the screen, on one of 1,000
// lines and on one of 1,000 lines of the longest length the reader takes; and End in each. The
// view reads only the lines it shows, so opening the first two should cost the same, and the
// third one line's reading more.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "screens/record_view.h"

namespace {

struct ViewedRecord {
  const char* label;
  int lines;          // after the eleven fields
  std::size_t width;  // of each of those lines
  int64_t start = 0;  // where the record's reading begins
};

ViewedRecord viewedRecords[] = {
    {"one screen", 13, 60}, {"1000 lines", 1000, 60}, {"1000 longest lines", 1000, textLimit}};

// Makes `record` the one on the form, as reading it to show it does.
void showOnForm(const ViewedRecord& record) {
  resetConsole();
  clearRecord();
  seekPosition(record.start);
  readRecord();
}

// Opens the view with `keys` typed, and returns when the keys run out.
void openView(std::initializer_list<std::string> keys) {
  for (const auto& key : keys) console.keys.push_back(key);
  try {
    std::optional<RecordView> view = openRecordView();
    if (view) runRecordView(*view);
  } catch (const InputClosed&) {
  }
}

void runOpen(benchmark::State& state, const ViewedRecord& record) {
  showOnForm(record);
  for (auto _ : state) {
    openView({});
    benchmark::DoNotOptimize(console.cells[0]);
  }
}

void runEnd(benchmark::State& state, const ViewedRecord& record) {
  showOnForm(record);
  for (auto _ : state) {
    openView({std::string{'\0', 79}});
    benchmark::DoNotOptimize(console.cells[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "velmar-view-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path path = std::filesystem::path(pattern) / "VELMAR.DAT";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    int64_t written = 0;
    for (ViewedRecord& record : viewedRecords) {
      record.start = written + 1;
      std::string bytes = std::string(record.label) + "\r\n";
      for (int field = 2; field <= 11; ++field) bytes += "field " + std::to_string(field) + "\r\n";
      const std::string line(record.width, 'x');
      for (int i = 0; i < record.lines; ++i) bytes += line + "\r\n";
      bytes += "'PA\r\n";
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      written += static_cast<int64_t>(bytes.size());
    }
    std::fclose(out);
  }
  openForReading(path.c_str());
  for (const ViewedRecord& record : viewedRecords) {
    benchmark::RegisterBenchmark((std::string("Open/") + record.label).c_str(), runOpen, record)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("End/") + record.label).c_str(), runEnd, record)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  closeFile();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  benchmark::Shutdown();
  return 0;
}
