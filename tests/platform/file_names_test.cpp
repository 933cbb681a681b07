#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/catalog_file.h"
#include "platform/catalog_location.h"

namespace {

// Names as the command line gives them, in UTF-8: accented and beyond code page 437, and a path
// longer than the 260 characters Windows once allowed, found in a directory and opened.
TEST(FileNames, AccentedAndLongPathsAreFoundAndOpened) {
  std::random_device random;
  const std::filesystem::path top =
      std::filesystem::temp_directory_path() / ("velmar-names-" + std::to_string(random()));
  const struct Removal {
    std::filesystem::path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removal{top};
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
    std::filesystem::create_directories(std::filesystem::u8path(c.directory));
    std::ofstream(std::filesystem::u8path(c.directory) / "velmar.dat", std::ios::binary)
        << "IMAGE-001\r\n'PA\r\n";
    const std::string found = findCatalog(c.directory);
    // The name in the case found (a file system that ignores case finds it as VELMAR.DAT).
    EXPECT_EQ(found.substr(0, c.directory.size() + 1), c.directory + "/");
    openForReading(found.c_str());
    EXPECT_EQ(readLine(), "IMAGE-001");
    closeFile();
  }
}

}  // namespace
