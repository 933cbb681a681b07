#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/data_file/catalog_file.h"
#include "platform/data_file/catalog_location.h"
#include "platform/host_system.h"

namespace {

// A fresh name in the temporary directory, removed with all under it however the test ends: a
// failed check must not leave 5 GiB of holes behind.
class TemporaryPath {
 public:
  explicit TemporaryPath(const std::string& stem) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / (stem + std::to_string(random()));
  }
  ~TemporaryPath() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Past 4 GiB, so every offset and size needs all 64 bits: a sparse file with two records at the
// start and one near its end.
constexpr int64_t farOffset = (int64_t{5} << 30) - 100;

TEST(LargeFile, ReadsPastFourGibibytes) {
  const TemporaryPath temporary("velmar-large-");
  const std::filesystem::path& path = temporary.path();
  const std::string head = "IMAGE-001\r\n'PA\r\n";
  const std::string tail = "IMAGE-FAR\r\nLast line\r\n'PA\r\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << head;
  }
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(farOffset));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << tail;
  }
  openForReading(path.string().c_str());
  EXPECT_EQ(fileSize(), farOffset + static_cast<int64_t>(tail.size()));
  EXPECT_EQ(readLine(), "IMAGE-001");
  seekPosition(farOffset + 1);
  EXPECT_EQ(readLine(), "IMAGE-FAR");
  EXPECT_EQ(tellPosition(), farOffset + 12);
  EXPECT_EQ(readLine(), "Last line");
  char bytes[9] = {};
  EXPECT_EQ(readBytesAt(farOffset, bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(std::string(bytes, sizeof bytes), "IMAGE-FAR");
  closeFile();
}

// Names as the command line gives them, in UTF-8: accented and beyond code page 437, and a path
// longer than the 260 characters Windows once allowed, found in a directory and opened.
TEST(FileNames, AccentedAndLongPathsAreFoundAndOpened) {
  const TemporaryPath temporary("velmar-names-");
  const std::filesystem::path& top = temporary.path();
  const std::string accented = "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5";  // Café € 日
  std::string longPath = (top / accented).string();
  while (longPath.size() < 300) longPath += "/" + std::string(40, 'd');
  struct Case {
    const char* name;
    std::string directory;
  };
  const Case cases[] = {{"accented", (top / accented).string()}, {"long", longPath}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name's bytes as UTF-8 on every system (std::filesystem::u8path is deprecated in C++20).
    const std::filesystem::path directory(std::u8string(c.directory.begin(), c.directory.end()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "velmar.dat", std::ios::binary) << "IMAGE-001\r\n'PA\r\n";
    const std::string found = findCatalog(c.directory);
    // The name in the case found (a file system that ignores case finds it as VELMAR.DAT).
    EXPECT_EQ(found.substr(0, c.directory.size() + 1), c.directory + systemPathSeparator);
    openForReading(found.c_str());
    EXPECT_EQ(readLine(), "IMAGE-001");
    closeFile();
  }
}

}  // namespace
