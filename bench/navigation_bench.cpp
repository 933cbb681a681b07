// First, Previous and Last, and start-up, on a 20 KB catalog beside a 200 MB one. The moves read a
// few hundred bytes around their target, so both columns should show the same times.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/catalog_generator.h"
#include "catalog/command_loop.h"
#include "catalog/navigation.h"
#include "catalog/record_count.h"
#include "catalog/record_starts.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/data_file/catalog_file.h"
#include "platform/run_error.h"
#include "screens/record_list.h"

namespace {

// The path stays empty until main has written the catalog, so main registers the runs only after
// that.
struct CatalogSize {
  const char* label;
  int64_t bytes;
  std::string path;
};

// The order matters: main's table takes entry 0 as the small column and entry 1 as the large one,
// and divides the second by the first.
CatalogSize catalogSizes[] = {{"20 KB", 20 * 1024, {}}, {"200 MB", int64_t{200} * 1024 * 1024, {}}};

// Opens the catalog and reads its first record, as start-up does.
void openCatalog(const CatalogSize& size) {
  openForReading(size.path.c_str());
  fileLength = fileSize();
  clearRecord();
  readRecord();
}

void runFirst(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  // Untimed, and it sets the starting point of the first iteration only; later iterations begin
  // with the first record already shown.
  showLastRecord();
  for (auto _ : state) {
    showFirstRecord();
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
}

// Previous from the last record, each time from the same state: Previous starts afresh from
// recordStart and the image name, whatever the file position.
void runPrevious(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  showLastRecord();
  // Copies, because showPreviousRecord moves on to another record; the loop puts both back before
  // each move, or successive iterations would walk towards the start of the file.
  const int64_t lastStart = recordStart;
  const std::string lastName = currentRecord.imageName;
  for (auto _ : state) {
    recordStart = lastStart;
    currentRecord.imageName = lastName;
    showPreviousRecord();
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
  // Worked out after the timed loop, from the seekTarget that the last iteration left behind.
  state.counters["strides"] = static_cast<double>((lastStart - seekTarget) / backwardStride);
}

void runLast(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  for (auto _ : state) {
    showLastRecord();
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
}

// Go to the last record the first time: the count of the records from byte 1, then the record.
void runGoToLastFirstTime(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  for (auto _ : state) {
    recordCount = RecordCount{};
    needRecordCount();
    while (countUnderWay()) countOn();
    makeRecordCurrent(startOfRecord(recordTotal()));
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
  idleWork = nullptr;
}

// Go to the last record again, and to the record halfway between two marks near the end: the
// count is done, and its marks bound the reading.
void runGoToLastAgain(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  needRecordCount();
  while (countUnderWay()) countOn();
  idleWork = nullptr;
  for (auto _ : state) {
    makeRecordCurrent(startOfRecord(recordTotal()));
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
}

void runGoToBetweenMarks(benchmark::State& state, const CatalogSize& size) {
  openCatalog(size);
  needRecordCount();
  while (countUnderWay()) countOn();
  idleWork = nullptr;
  const int64_t total = recordTotal();
  const int64_t number =
      std::max<int64_t>(1, (total - 1) / recordsPerMark * recordsPerMark - recordsPerMark / 2);
  for (auto _ : state) {
    makeRecordCurrent(startOfRecord(number));
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
}

// The list of records, its count done as it is once the list has stood a moment: opened at the
// last record, and a page down and up from a page near the end. Each reads the page's rows from
// the nearest record start and their numbers from the nearest mark, whatever the catalog's size.
constexpr int listRows = 23;

void countAll(const CatalogSize& size) {
  openCatalog(size);
  needRecordCount();
  while (countUnderWay()) countOn();
  idleWork = nullptr;
}

void runListAtLast(benchmark::State& state, const CatalogSize& size) {
  countAll(size);
  const int64_t last = lastRecordStart().start;
  for (auto _ : state) {
    RecordList list = listAt(last, listRows);
    benchmark::DoNotOptimize(listPage(list).data());
  }
}

// A list whose first row is `rowsFromEnd` records before the last, its page read.
RecordList listNearTheEnd(int64_t rowsFromEnd) {
  RecordList list = listAt(startOfRecord(std::max<int64_t>(1, recordTotal() - rowsFromEnd)),
                           listRows);
  listPage(list);
  return list;
}

void runListPage(benchmark::State& state, const CatalogSize& size, int64_t steps) {
  countAll(size);
  const RecordList before = listNearTheEnd(3 * listRows);
  for (auto _ : state) {
    RecordList list = before;
    moveListCursor(list, steps);
    benchmark::DoNotOptimize(listPage(list).data());
  }
}

void runListPageDown(benchmark::State& state, const CatalogSize& size) {
  runListPage(state, size, listRows);
}

void runListPageUp(benchmark::State& state, const CatalogSize& size) {
  runListPage(state, size, -listRows);
}

void runStartUp(benchmark::State& state, const CatalogSize& size) {
  for (auto _ : state) {
    openCatalog(size);
    benchmark::DoNotOptimize(currentRecord.imageName.data());
  }
  closeFile();
}

// Passes the runs on to the console and keeps each one's time per iteration for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Leaves out aggregates and failed runs. A name reported more than once keeps its last time. The
  // times are in microseconds because main registers each run with that unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Keyed by the name main registers, such as "First/20 KB"; main builds the same string again to
  // look the time up.
  std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "velmar-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path directory = pattern;
  int status = 0;
  // Both catalogs end in the same records, so Previous and Last do the same work on each.
  const std::string tailPath = (directory / "tail.dat").string();
  if (!writeCatalog(tailPath, 4096, "", 11)) status = 1;
  std::string tail;
  if (std::FILE* in = std::fopen(tailPath.c_str(), "rb")) {
    char block[4096];
    for (std::size_t count; (count = std::fread(block, 1, sizeof block, in)) > 0;)
      tail.append(block, count);
    std::fclose(in);
  }
  for (auto& size : catalogSizes) {
    size.path =
        (directory / (std::string("catalog-") + std::to_string(size.bytes) + ".dat")).string();
    bool written = writeCatalog(size.path, size.bytes - static_cast<int64_t>(tail.size()), "", 7);
    if (std::FILE* out = written ? std::fopen(size.path.c_str(), "ab") : nullptr) {
      written = std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
      written = std::fclose(out) == 0 && written;
    } else {
      written = false;
    }
    if (!written || tail.empty()) {
      std::fprintf(stderr, "cannot write %s\n", size.path.c_str());
      status = 1;
    }
  }

  const std::pair<const char*, void (*)(benchmark::State&, const CatalogSize&)> actions[] = {
      {"First", runFirst},
      {"Previous", runPrevious},
      {"Last", runLast},
      {"StartUp", runStartUp},
      {"GoToLast1st", runGoToLastFirstTime},
      {"GoToLast", runGoToLastAgain},
      {"GoToMid", runGoToBetweenMarks},
      {"ListAtLast", runListAtLast},
      {"ListPgDn", runListPageDown},
      {"ListPgUp", runListPageUp}};
  if (status == 0) {
    for (const auto& [name, action] : actions)
      for (const auto& size : catalogSizes)
        benchmark::RegisterBenchmark((std::string(name) + "/" + size.label).c_str(), action, size)
            ->Unit(benchmark::kMicrosecond);
    TableReporter reporter;
    try {
      benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const RunError& error) {
      std::fprintf(stderr, "catalog error %d\n", error.errorCode);
      status = 1;
    }
    std::printf("\n%-10s %12s %12s %8s   (microseconds per action, page cache warm)\n", "action",
                catalogSizes[0].label, catalogSizes[1].label, "ratio");
    for (const auto& [name, action] : actions) {
      const auto small =
          reporter.microseconds.find(std::string(name) + "/" + catalogSizes[0].label);
      const auto large =
          reporter.microseconds.find(std::string(name) + "/" + catalogSizes[1].label);
      if (small == reporter.microseconds.end() || large == reporter.microseconds.end()) continue;
      std::printf("%-10s %12.2f %12.2f %7.2fx\n", name, small->second, large->second,
                  large->second / small->second);
    }
    for (const auto& size : catalogSizes)
      std::printf("%-10s %s catalog: %jd bytes\n", "", size.label,
                  static_cast<intmax_t>(std::filesystem::file_size(size.path)));
  }

  closeFile();
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  benchmark::Shutdown();
  return status;
}
