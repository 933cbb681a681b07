/*
 * Turns the words after the program's name into a CommandLine, or into a refusal that says what is
 * wrong. One pass over the words matches each option with its row in optionNames, checks its value
 * and notes in `given` which word gave it. The rules on which options go together wait until the
 * pass is over, so they hold in whatever order the words stand. The first problem met ends the
 * reading.
 */
#include "catalog/command_line.h"

#include <algorithm>
#include <array>

#include "catalog/export_formats.h"

namespace {

enum class Option { printer, noMouse, exportRecords, find, field, help, version };
// `version` must stay the last enumerator: the count, 6 + 1 = 7, sizes the array that is indexed
// by Option.
constexpr std::size_t optionCount = static_cast<std::size_t>(Option::version) + 1;

// clang-format off
struct OptionName {
  // takesValue only turns away a value where none belongs; a missing one is refused in the
  // option's own case of the switch.
  std::string_view name;  Option option;  bool takesValue;
};
// The options the program takes, by every name each Option has.
constexpr std::array<OptionName, 8> optionNames = {{
    {"--printer",           Option::printer,        true},
    {"--no-mouse",          Option::noMouse,        false},
    {"--export",            Option::exportRecords,  true},
    {"--find",              Option::find,           true},
    {"--field",             Option::field,          true},
    {"--help",              Option::help,           false},
    {"-h",                  Option::help,           false},
    {"--version",           Option::version,        false},
}};
// clang-format on

// "all, image, library, title, description or more": the --field words.
std::string filterFieldNames() {
  std::string names;
  for (std::size_t i = 0; i < filterFields.size(); ++i) {
    // The separator goes before the word: with six words, i = 1 to 4 put a comma and i = 5 puts "
    // or ".
    if (i > 0) names += i + 1 == filterFields.size() ? " or " : ", ";
    names += filterFields[i].word;
  }
  return names;
}

// Starts from a fresh CommandLine, so a refused line carries none of the options read before the
// problem.
CommandLine refuse(std::string problem, std::string argument = {}) {
  CommandLine line;
  line.problem = std::move(problem);
  line.problemArgument = std::move(argument);
  return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // Points at the elements of `arguments` themselves, so the loop must go by reference; null means
  // not given.
  std::array<const std::string*, optionCount> given{};  // by Option: the word that gave it
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is a catalog by its size of 1, while "--" goes on to the test below.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (argument.empty()) return refuse("the catalog's name is empty");
      if (line.catalog) return refuse("more than one catalog", argument);
      line.catalog = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Cuts at the first '=' only: "--find=a=b" gives the name "--find" and the value "a=b".
    // Without '=', the name is the whole word.
    const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    const auto known = std::find_if(optionNames.begin(), optionNames.end(),
                                    [&](const OptionName& o) { return o.name == name; });
    if (known == optionNames.end()) return refuse("unknown option", argument);
    // The slot belongs to the Option, not to its spelling, so "-h --help" counts as given twice.
    const std::string*& givenBy = given[static_cast<std::size_t>(known->option)];
    if (givenBy != nullptr) return refuse("option given twice", argument);
    givenBy = &argument;
    // Tells "--find" from "--find=": both leave `value` empty, but only the second is longer than
    // its name.
    const bool hasValue = name.size() < argument.size();
    const std::string value = hasValue ? argument.substr(name.size() + 1) : std::string();
    if (!known->takesValue && hasValue)
      return refuse(std::string(name) + " takes no value", argument);
    switch (known->option) {
      case Option::printer:
        if (!hasValue)
          return refuse("--printer takes its destination in the same word: --printer=DEST");
        if (value.empty()) return refuse("--printer= names no destination");
        line.printer = value;
        break;
      case Option::noMouse: line.noMouse = true; break;
      case Option::exportRecords:
        if (!hasValue)
          return refuse("--export takes its format in the same word: --export=" +
                        exportFormatNames(" or "));
        if (const auto format = exportFormatNamed(value)) {
          line.action = CommandAction::exportRecords;
          line.exportFormat = *format;
          break;
        }
        return refuse("the export format is neither " + exportFormatNames(" nor "), argument);
      case Option::find:
        if (!hasValue) return refuse("--find takes its text in the same word: --find=TEXT");
        if (value.empty()) return refuse("--find= names no text");
        line.find = value;
        break;
      case Option::field:
        if (!hasValue) return refuse("--field takes its field in the same word: --field=FIELD");
        if (const auto field = filterFieldNamed(value)) {
          line.field = *field;
          break;
        }
        return refuse("--field takes one of " + filterFieldNames(), argument);
      // A later option may overwrite `action`; the check after the loop refuses such a line.
      case Option::help: line.action = CommandAction::help; break;
      case Option::version: line.action = CommandAction::version; break;
    }
  }

  const auto wordOf = [&](Option option) { return given[static_cast<std::size_t>(option)]; };
  // Counts every word, so even "--help --" is refused.
  for (const Option alone : {Option::help, Option::version})
    if (wordOf(alone) != nullptr && arguments.size() > 1)
      return refuse(*wordOf(alone) + " stands alone");
  if (wordOf(Option::exportRecords) != nullptr)
    for (const Option browsing : {Option::printer, Option::noMouse})
      if (wordOf(browsing) != nullptr)
        return refuse("--export does not go with the browser's options", *wordOf(browsing));
  // With the next check this makes a chain: --field needs --find, which needs --export.
  if (wordOf(Option::find) != nullptr && wordOf(Option::exportRecords) == nullptr)
    return refuse("--find goes only with --export", *wordOf(Option::find));
  if (wordOf(Option::field) != nullptr && wordOf(Option::find) == nullptr)
    return refuse("--field goes only with --find", *wordOf(Option::field));
  return line;
}
