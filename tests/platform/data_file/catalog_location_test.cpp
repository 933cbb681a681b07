/*
 * Lays out small sets of files, directories and links and checks the exact path string findCatalog
 * gives for a name, or for no name at all. Each set lives in a ScratchDirectory that is also the
 * current directory, so the expected paths can be relative. The last test goes further: it puts
 * the found path into the program's global state and runs the program on it, to see whose records
 * are shown.
 */
#include "platform/data_file/catalog_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_system.h"
#include "tests/test_support.h"

namespace {

// One entry to lay out in a fresh current directory: a file, a directory (a name ending in /),
// a symbolic link that leads nowhere (a name beginning with @) or one that leads to a target
// ("NAME->TARGET").
void layOut(const ScratchDirectory& directory, const std::string& entry) {
  // The arrow is looked for before anything else, so a name holding "->" is always a link.
  // "album->photos" makes the link album with the text photos, which the system resolves from the
  // directory the link stands in.
  if (const auto arrow = entry.find("->"); arrow != std::string::npos) {
    std::filesystem::create_symlink(entry.substr(arrow + 2),
                                    directory.path() / entry.substr(0, arrow));
    return;
  }
  // For "sub/velmar.dat" this is sub, which must exist before the file is written; for a bare name
  // it is the scratch directory itself, which create_directories accepts as already there.
  const auto parent = (directory.path() / entry).parent_path();
  std::filesystem::create_directories(parent);
  if (entry.back() == '/') {
    std::filesystem::create_directories(directory.path() / entry);
  } else if (const auto slash = entry.rfind('/') + 1; entry[slash] == '@') {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so `slash` is the index where the
    // last part of the name begins in either case. "@VELMAR.DAT" becomes a link named VELMAR.DAT.
    std::filesystem::create_symlink("nowhere", parent / entry.substr(slash + 1));
  } else {
    directory.write(entry, "x");
  }
}

TEST(FindCatalog, LeadsToTheFileOrTheDirectorysCatalogInAnyCase) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    // Empty when no name is given, which means the current directory is searched.
    std::optional<std::string> named;
    std::string path;
  };
  // Byte order puts capitals first: of the three spellings in one case, "Velmar.Dat" wins because
  // V (0x56) is below v (0x76). Where nothing matches, the expected path is still the plain
  // VELMAR.DAT.
  const Case cases[] = {
      {"the exact name here", {"VELMAR.DAT", "velmar.dat"}, {}, "VELMAR.DAT"},
      {"another case here", {"velmar.dat"}, {}, "velmar.dat"},
      {"several cases: the first in byte order",
       {"velmar.dat", "Velmar.Dat", "vELMAR.DAT"},
       {},
       "Velmar.Dat"},
      {"none here", {"VELMAR.DAT.BAK", "XVELMAR.DAT", "VELMAR.DA", "VELMAR_DAT"}, {}, "VELMAR.DAT"},
      {"only letters a to z fold", {"VELMAR\xC4\xB1.DAT", "VELMAR\xC4\xB0.DAT"}, {}, "VELMAR.DAT"},
      {"an exact entry that is no file still wins",
       {"VELMAR.DAT/", "velmar.dat"},
       {},
       "VELMAR.DAT"},
      {"an exact link that leads nowhere still wins",
       {"@VELMAR.DAT", "velmar.dat"},
       {},
       "VELMAR.DAT"},
      {"a named file", {"VELMAR.DAT", "cat.dat"}, "cat.dat", "cat.dat"},
      {"a named file that does not exist", {"VELMAR.DAT"}, "nope.dat", "nope.dat"},
      {"a file named -", {"-"}, "-", "-"},
      {"a named directory", {"sub/VELMAR.DAT"}, "sub", "sub/VELMAR.DAT"},
      {"a named directory with a slash", {"sub/velmar.dat"}, "sub/", "sub/velmar.dat"},
      {"a named directory in another case",
       {"sub/Velmar.dat", "VELMAR.DAT"},
       "sub",
       "sub/Velmar.dat"},
      {"a named directory without a catalog", {"sub/other.dat"}, "sub", "sub/VELMAR.DAT"},
      {"the current directory named", {"velmar.dat"}, ".", "./velmar.dat"},
      {"a named link to a directory leads into it",
       {"photos/velmar.dat", "album->photos"},
       "album",
       "album/velmar.dat"},
      {"a named link to a file stands for itself",
       {"photos/VELMAR.DAT", "album.dat->photos/VELMAR.DAT"},
       "album.dat",
       "album.dat"},
      {"a link here named VELMAR.DAT",
       {"photos/other.dat", "VELMAR.DAT->photos/other.dat"},
       {},
       "VELMAR.DAT"},
      {"a directory with a leading dash, blanks, quotes and high bytes",
       {"-a b'\"\xff/velmar.dat"},
       "-a b'\"\xff",
       "-a b'\"\xff/velmar.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so entries laid out for one cannot be found by the next.
    ScratchDirectory directory;
    for (const auto& entry : c.entries) layOut(directory, entry);
    EXPECT_EQ(findCatalog(c.named), c.path);
  }
}

// A directory and the catalog's name are joined by the system's separator, unless the directory
// ends in one (or, on Windows, names a drive); a long path on Windows takes no other.
TEST(FindCatalog, JoinsTheDirectoryAndTheNameWithTheSystemsSeparator) {
  ScratchDirectory directory;
  layOut(directory, "sub/VELMAR.DAT");
  const std::string separator(1, systemPathSeparator);
  struct Case {
    const char* name;
    std::string named;
    std::string path;
  };
  std::vector<Case> cases = {
      {"a directory", "sub", "sub" + separator + "VELMAR.DAT"},
      {"a directory with a slash", "sub/", "sub/VELMAR.DAT"},
  };
  // Elsewhere a backslash is an ordinary character in a name, so these cases have a meaning only
  // where names are Windows'.
  if (systemWindowsNames) {
    const std::string absolute = directory.path().string() + "\\sub";
    cases.push_back({"a directory with a backslash", "sub\\", "sub\\VELMAR.DAT"});
    cases.push_back({"a long path", "\\\\?\\" + absolute, "\\\\?\\" + absolute + "\\VELMAR.DAT"});
    cases.push_back({"a long path with a backslash", "\\\\?\\" + absolute + "\\",
                     "\\\\?\\" + absolute + "\\VELMAR.DAT"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findCatalog(c.named), c.path);
  }
}

TEST(FindCatalog, ACatalogReachedThroughALinkIsBrowsedAsItsTarget) {
  ScratchDirectory directory;
  directory.write("VELMAR.DAT", catalogOf({{"IMG0001"}, {"IMG0002"}}));
  // This relative path and the ones made through `directory` meet in the same place only because
  // the scratch directory is the current one.
  std::filesystem::create_directory("photos");
  directory.write("photos/velmar.dat", catalogOf({{"LINKED1"}, {"LINKED2"}}));
  layOut(directory, "album->photos");
  layOut(directory, "album.dat->photos/velmar.dat");
  for (const char* named : {"album", "album.dat"}) {
    SCOPED_TRACE(named);
    // The path, the named flag and the queued keys are shared by the whole program, so each turn
    // starts from a clean state before setting its own.
    resetProgramState();
    catalogPath = findCatalog(std::string(named));
    catalogNamed = true;
    queueKeys({" "});
    EXPECT_EQ(runProgram(), 1);  // the keys ran out
    // LINKED2 stands only in photos/velmar.dat. Had the link been passed over for the catalog in
    // the current directory, no record of that name could appear here.
    EXPECT_EQ(rowText(6).substr(17, 7), "LINKED2");
    closeFile();
  }
}

}  // namespace
