// The search from the first record to a hit near the end of a catalog, beside the floor (the
// plain reference scan of reference_scan.h over the whole file) and a case-folding fixed-string
// count with grep over the same file, all with the page cache warm:
//
//   search_bench CATALOG TEXT
//
// Each repetition opens the catalog and shows its first record as start-up does, then times what
// the user waits for after Enter at the Find prompt: searchForward, drawing into the in-memory
// console. Prints `name = number` lines; the times are the medians of the repetitions, which run
// in turns so that both see the same machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/reference_scan.h"
#include "catalog/command_loop.h"
#include "catalog/program.h"
#include "catalog/record_count.h"
#include "catalog/record_filter.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "platform/console/console.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "platform/run_error.h"
#include "screens/catalog_form.h"

extern char** environ;

namespace {

constexpr int repetitions = 11;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time so far, user and system, in milliseconds.
double cpuMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reads the whole file once, so that every timed run finds it in the page cache.
bool warmPageCache(const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  std::vector<char> block(std::size_t{1} << 20);
  ssize_t got;
  while ((got = ::read(descriptor, block.data(), block.size())) > 0) {
  }
  ::close(descriptor);
  return got == 0;
}

// The first record on a freshly drawn form, as start-up leaves it.
void startUpOn(const char* path) {
  resetConsole();
  clearRecord();
  recordPosition = 0;
  catalogPath = path;
  startUp();
}

// One search for `text` from the first record; returns its milliseconds, or a negative number
// when it found nothing. Adds its CPU milliseconds to `cpu`.
double timeOurSearch(const char* path, const std::string& text, double& cpu) {
  startUpOn(path);
  const double cpuStart = cpuMilliseconds();
  const Clock::time_point start = Clock::now();
  searchText = text;
  clearRecord();
  try {
    searchForward();
  } catch (const InputClosed&) {
    // Not Found waits for a key, and none is queued.
    closeFile();
    return -1.0;
  }
  const double milliseconds = millisecondsSince(start);
  cpu = cpuMilliseconds() - cpuStart;
  closeFile();
  // The record shown must be the one that holds the text, or the time is of something else.
  std::string shown;
  for (const auto* field :
       {&currentRecord.imageName, &currentRecord.libraryName, &currentRecord.title})
    shown += *field + '\n';
  for (const auto& line : currentRecord.descriptionLines) shown += line + '\n';
  for (char& c : shown) c = upperCase(c);
  return shown.find(searchText) != std::string::npos ? milliseconds : -1.0;
}

// The count of every record of the catalog, as the view's header or Go to begins it and the idle
// program carries it on; returns its milliseconds and the number of records.
double timeCount(const char* path, int64_t& records) {
  openForReading(path);
  recordCount = RecordCount{};
  const Clock::time_point start = Clock::now();
  needRecordCount();
  while (countUnderWay()) countOn();
  const double milliseconds = millisecondsSince(start);
  records = recordTotal();
  closeFile();
  return milliseconds;
}

// The list's filter over the whole catalog for `text`, as it runs between keys; returns its
// milliseconds and the number of records that hold the text.
double timeFilter(const char* path, const std::string& text, int64_t& hits) {
  openForReading(path);
  const Clock::time_point start = Clock::now();
  RecordFilter filter = beginFilter(text, FilterField::all);
  while (!filter.done) filterOn(filter);
  const double milliseconds = millisecondsSince(start);
  hits = filter.hits;
  closeFile();
  return milliseconds;
}

// The environment with LC_ALL=C in place of any LC_ALL.
std::vector<std::string> cLocaleEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "LC_ALL=", 7) != 0) variables.emplace_back(*entry);
  variables.emplace_back("LC_ALL=C");
  return variables;
}

// One `grep -c -F -i TEXT CATALOG` as a child process, its output read through a pipe (output to
// /dev/null would let it stop at the first match); returns its milliseconds and its count.
double timeGrep(const char* path, const std::string& text, long& count) {
  std::vector<std::string> variables = cLocaleEnvironment();
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string arguments[] = {"grep", "-c", "-F", "-i", text, path};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string output;
  if (spawned == 0) {
    char block[256];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], block, sizeof block)) > 0)
      output.append(block, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  if (spawned != 0) return -1.0;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  const double milliseconds = millisecondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1.0;
  count = std::strtol(output.c_str(), nullptr, 10);
  return milliseconds;
}

// The peak resident set since the last reset, in KB.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The resident set now, in KB.
long residentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Starts the peak resident set afresh at the current one (where the kernel allows it).
void resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CATALOG TEXT\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  const std::string text = argv[2];
  if (!warmPageCache(path)) {
    std::perror(path);
    return 1;
  }
  std::vector<double> ours, theirs, floors, ourCpu, floorCpu, counts, filters;
  int64_t records = 0, filterHits = 0, everyRecordHits = 0;
  double everyRecordMs = 0;
  long everyRecordPeakKb = 0;
  long floorHits = 0;
  long grepCount = 0;
  long peakKb = 0;
  try {
    for (int run = 0; run < repetitions; ++run) {
      resetPeakResident();
      double cpu = 0;
      const double milliseconds = timeOurSearch(path, text, cpu);
      peakKb = std::max(peakKb, peakResidentKb());
      if (milliseconds < 0) {
        std::fprintf(stderr, "search_bench: \"%s\" not found in %s\n", text.c_str(), path);
        return 1;
      }
      ours.push_back(milliseconds);
      ourCpu.push_back(cpu);
      const double floorCpuStart = cpuMilliseconds();
      const Clock::time_point floorStart = Clock::now();
      floorHits = reference::countHits(path, text);
      floors.push_back(millisecondsSince(floorStart));
      floorCpu.push_back(cpuMilliseconds() - floorCpuStart);
      if (floorHits <= 0) {
        std::fprintf(stderr, "search_bench: the reference scan found no \"%s\"\n", text.c_str());
        return 1;
      }
      const double grepMilliseconds = timeGrep(path, text, grepCount);
      if (grepMilliseconds < 0) {
        std::fprintf(stderr, "search_bench: grep did not run\n");
        return 1;
      }
      theirs.push_back(grepMilliseconds);
      counts.push_back(timeCount(path, records));
      filters.push_back(timeFilter(path, text, filterHits));
    }
    // A filter that every record matches: its memory stays bounded.
    resetPeakResident();
    const long before = residentKb();
    everyRecordMs = timeFilter(path, "IMG", everyRecordHits);
    everyRecordPeakKb = peakResidentKb() - before;
  } catch (const RunError& error) {
    std::fprintf(stderr, "search_bench: catalog error %d\n", error.errorCode);
    return 1;
  }
  const double ourMedian = median(ours);
  const double theirMedian = median(theirs);
  std::printf("catalog bytes = %ju\n", static_cast<uintmax_t>(std::filesystem::file_size(path)));
  std::printf("repetitions = %d\n", repetitions);
  std::printf("velmar ms = %.2f\n", ourMedian);
  std::printf("velmar best ms = %.2f\n", *std::min_element(ours.begin(), ours.end()));
  std::printf("floor ms = %.2f\n", median(floors));
  std::printf("floor best ms = %.2f\n", *std::min_element(floors.begin(), floors.end()));
  std::printf("floor hits = %ld\n", floorHits);
  std::printf("velmar cpu ms = %.2f\n", median(ourCpu));
  std::printf("floor cpu ms = %.2f\n", median(floorCpu));
  // Each search is set beside the floor's run right after it, so that a busy moment of a shared
  // machine weighs on both sides of a ratio.
  std::vector<double> ratios, cpuRatios;
  for (std::size_t run = 0; run < ours.size(); ++run) {
    ratios.push_back(ours[run] / floors[run]);
    cpuRatios.push_back(ourCpu[run] / floorCpu[run]);
  }
  std::printf("floor ratio = %.3f\n", median(ratios));
  std::printf("floor cpu ratio = %.3f\n", median(cpuRatios));
  std::printf("grep ms = %.2f\n", theirMedian);
  std::printf("grep best ms = %.2f\n", *std::min_element(theirs.begin(), theirs.end()));
  std::printf("grep count = %ld\n", grepCount);
  std::printf("ratio = %.3f\n", ourMedian / theirMedian);
  std::printf("velmar peak rss kb = %ld\n", peakKb);
  std::printf("count ms = %.2f\n", median(counts));
  std::printf("count records = %jd\n", static_cast<intmax_t>(records));
  std::vector<double> countRatios;
  for (std::size_t run = 0; run < ours.size(); ++run)
    countRatios.push_back(counts[run] / ours[run]);
  std::printf("count search ratio = %.3f\n", median(countRatios));
  std::vector<double> filterRatios;
  for (std::size_t run = 0; run < filters.size(); ++run)
    filterRatios.push_back(filters[run] / ours[run]);
  std::printf("filter ms = %.2f\n", median(filters));
  std::printf("filter hits = %jd\n", static_cast<intmax_t>(filterHits));
  std::printf("filter search ratio = %.3f\n", median(filterRatios));
  std::printf("filter every record ms = %.2f\n", everyRecordMs);
  std::printf("filter every record hits = %jd\n", static_cast<intmax_t>(everyRecordHits));
  std::printf("filter every record added peak rss kb = %ld\n", everyRecordPeakKb);
  return 0;
}
