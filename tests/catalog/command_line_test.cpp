/*
 * Checks parseCommandLine against two tables of argument lists, one of command lines it takes and
 * one of those it refuses. Each result is flattened by described() into one string, so a single
 * comparison covers the action and the options set with it, and an option set by mistake shows up
 * as extra text. Refusals are pinned by message and by the argument they blame. The cases share no
 * state, so their order in the tables does not matter.
 */
#include "catalog/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command line the program takes, in a form that compares whole.
std::string described(const CommandLine& line) {
  // A problem hides the rest of the line: whatever was parsed besides it is not compared. The
  // brackets are printed even around an empty problemArgument, so a refusal that blames no
  // argument ends in "[]".
  if (!line.problem.empty()) return "refused: " + line.problem + " [" + line.problemArgument + "]";
  std::string text;
  switch (line.action) {
    case CommandAction::browse: text = "browse"; break;
    case CommandAction::help: text = "help"; break;
    case CommandAction::version: text = "version"; break;
    case CommandAction::exportRecords:
      text = line.exportFormat == ExportFormat::csv ? "export csv" : "export jsonl";
      break;
  }
  // Appended in a fixed order, not the order typed: --printer=/dev/lp1 --no-mouse DIR still reads
  // "browse catalog=DIR printer=/dev/lp1 no-mouse".
  if (line.catalog) text += " catalog=" + *line.catalog;
  if (line.printer) text += " printer=" + *line.printer;
  if (line.noMouse) text += " no-mouse";
  if (line.find) text += " find=" + *line.find;
  // The enumerator's value is the index into filterFields, so the two must keep the same order.
  // The default, all, is left out, which makes --field=all read the same as no --field.
  if (line.field != FilterField::all)
    text += " field=" + std::string(filterFields[static_cast<std::size_t>(line.field)].word);
  return text;
}

TEST(CommandLine, TakesTheSynopsisForms) {
  struct Case {
    // Without the program's name: an empty list is the program started with no arguments.
    std::vector<std::string> arguments;
    std::string taken;
  };
  // A value runs from the first "=" to the end of its word, so --printer==x gives "=x". After the
  // first "--" even --help or a second "--" is a catalog name, while a lone "-" is one anywhere.
  const Case cases[] = {
      {{}, "browse"},
      {{"cat.dat"}, "browse catalog=cat.dat"},
      {{"--printer=/dev/lp1", "--no-mouse", "DIR"}, "browse catalog=DIR printer=/dev/lp1 no-mouse"},
      {{"DIR", "--no-mouse"}, "browse catalog=DIR no-mouse"},
      {{"--printer=office queue's \"A\""}, "browse printer=office queue's \"A\""},
      {{"--printer==x"}, "browse printer==x"},
      {{"-"}, "browse catalog=-"},
      {{"--", "-"}, "browse catalog=-"},
      {{"--", "--no-mouse"}, "browse catalog=--no-mouse"},
      {{"--", "--"}, "browse catalog=--"},
      {{"--", "--help"}, "browse catalog=--help"},
      {{"--no-mouse", "--", "-x file"}, "browse catalog=-x file no-mouse"},
      {{"name with \xff\x1b bytes"}, "browse catalog=name with \xff\x1b bytes"},
      {{"--export=csv"}, "export csv"},
      {{"--export=jsonl", "--", "-dir/"}, "export jsonl catalog=-dir/"},
      {{"cat.dat", "--export=jsonl"}, "export jsonl catalog=cat.dat"},
      {{"--export=csv", "--find=Ab c"}, "export csv find=Ab c"},
      {{"--find=--x", "--field=title", "--export=jsonl", "D"},
       "export jsonl catalog=D find=--x field=title"},
      {{"--export=csv", "--find=x", "--field=all"}, "export csv find=x"},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--", "-h"}, "browse catalog=-h"},
      {{"--version"}, "version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // EXPECT rather than ASSERT, so one failing case does not stop those after it; the trace tells
    // which arguments failed.
    EXPECT_EQ(described(parseCommandLine(c.arguments)), c.taken);
  }
}

TEST(CommandLine, RefusesWhatTheSynopsisDoesNotTake) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refusal;
  };
  // -h and --help count as one option, so the pair is given twice. An option's value must share
  // its word: --printer lp is refused just as --printer alone is. When --export meets a browser
  // option, the browser option is blamed in either order.
  const Case cases[] = {
      {{"--bogus"}, "refused: unknown option [--bogus]"},
      {{"-hv"}, "refused: unknown option [-hv]"},
      {{"-v"}, "refused: unknown option [-v]"},
      {{"-h=all"}, "refused: -h takes no value [-h=all]"},
      {{"-h", "--help"}, "refused: option given twice [--help]"},
      {{"-h", "cat.dat"}, "refused: -h stands alone []"},
      {{"--print=x"}, "refused: unknown option [--print=x]"},
      {{"---"}, "refused: unknown option [---]"},
      {{"cat.dat", "--nomouse"}, "refused: unknown option [--nomouse]"},
      {{"--no-mouse", "--no-mouse"}, "refused: option given twice [--no-mouse]"},
      {{"--printer=a", "--printer=a"}, "refused: option given twice [--printer=a]"},
      {{"--printer"},
       "refused: --printer takes its destination in the same word: --printer=DEST []"},
      {{"--printer", "lp"},
       "refused: --printer takes its destination in the same word: --printer=DEST []"},
      {{"--printer="}, "refused: --printer= names no destination []"},
      {{"--no-mouse=yes"}, "refused: --no-mouse takes no value [--no-mouse=yes]"},
      {{"--help=all"}, "refused: --help takes no value [--help=all]"},
      {{"a.dat", "b.dat"}, "refused: more than one catalog [b.dat]"},
      {{"a.dat", "--", "-"}, "refused: more than one catalog [-]"},
      {{""}, "refused: the catalog's name is empty []"},
      {{"--export"},
       "refused: --export takes its format in the same word: --export=csv, jsonl or csv-excel []"},
      {{"--export="}, "refused: the export format is neither csv, jsonl nor csv-excel [--export=]"},
      {{"--export=CSV"},
       "refused: the export format is neither csv, jsonl nor csv-excel [--export=CSV]"},
      {{"--export=json"},
       "refused: the export format is neither csv, jsonl nor csv-excel [--export=json]"},
      {{"--export=csv", "--export=jsonl"}, "refused: option given twice [--export=jsonl]"},
      {{"--export=csv", "--printer=lp"},
       "refused: --export does not go with the browser's options [--printer=lp]"},
      {{"--no-mouse", "--export=csv"},
       "refused: --export does not go with the browser's options [--no-mouse]"},
      {{"--find=x"}, "refused: --find goes only with --export [--find=x]"},
      {{"--export=csv", "--find"},
       "refused: --find takes its text in the same word: --find=TEXT []"},
      {{"--export=csv", "--find="}, "refused: --find= names no text []"},
      {{"--export=csv", "--field=title"}, "refused: --field goes only with --find [--field=title]"},
      {{"--export=csv", "--find=x", "--field=Title"},
       "refused: --field takes one of all, image, library, title, description or more "
       "[--field=Title]"},
      {{"--help", "cat.dat"}, "refused: --help stands alone []"},
      {{"--no-mouse", "--version"}, "refused: --version stands alone []"},
      {{"--help", "--version"}, "refused: --help stands alone []"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // A command line accepted by mistake fails here too, since its text lacks the "refused: "
    // prefix.
    EXPECT_EQ(described(parseCommandLine(c.arguments)), c.refusal);
  }
}

}  // namespace
