#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/catalog_file.h"

namespace {

// Past 4 GiB, so every offset and size needs all 64 bits: a sparse file with two records at the
// start and one near its end.
constexpr int64_t farOffset = (int64_t{5} << 30) - 100;

TEST(LargeFile, ReadsPastFourGibibytes) {
  std::random_device random;
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmar-large-" + std::to_string(random()) + ".dat");
  // Removed however the test ends: a failed check must not leave 5 GiB of holes behind.
  const struct Removal {
    std::filesystem::path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removal{path};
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

}  // namespace
