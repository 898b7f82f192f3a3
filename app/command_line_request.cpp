// Takes the program's arguments apart; also used by the launcher, which
// starts no toolkit.
#include "app/command_line_request.h"

#include <array>
#include <string_view>

namespace ketmo {

namespace {

struct CommandOption {
  std::string_view name;
  Command command;
};

// The array's length is written out, so a new spelling needs the count raised too. A second
// spelling is simply another row with the same command, as "-h" is for Help.
constexpr std::array<CommandOption, 10> kCommandOptions = {{
    {"--convert", Command::Convert},
    {"--render", Command::Render},
    {"--thumbnail", Command::Thumbnail},
    {"--info", Command::Info},
    {"--check", Command::Check},
    {"--repair", Command::Repair},
    {"--help", Command::Help},
    {"-h", Command::Help},
    {"--version", Command::Version},
    {"-v", Command::Version},
}};

// The options that take a value: --render's, --thumbnail's limits and
// --repair's largest hole.
constexpr std::array<std::string_view, 8> kValueOptions = {"size",      "mode",         "face",    "wire", "back",
                                                           "max-bytes", "max-elements", "max-hole"};

// Compares the whole name without its dashes, so a shortened "siz" is not taken for "size".
bool TakesValue(std::string_view name) {
  for (std::string_view option : kValueOptions) {
    if (option == name) return true;
  }
  return false;
}

}  // namespace

// Works in two stages: the loop only collects, and the checks after it decide which options fit
// the command. An option may therefore come before its command, as in "--size 320x240 --render
// a.stl a.png".
CommandLineRequest ParseCommandLine(int argc, const char* const* argv) {
  CommandLineRequest request;
  std::vector<Command> commands;
  bool renderOptionGiven = false;
  std::string firstRenderOption;
  // Keeps the first message and drops later ones. Parsing goes on after a failure, because a later
  // --help still has to be found.
  auto fail = [&request](std::string message) {
    if (request.usageError.empty()) request.usageError = std::move(message);
  };

  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" alone names a file like any other word; after "--" everything does.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    bool known = false;
    for (const CommandOption& option : kCommandOptions) {
      if (argument == option.name) {
        // Repeats are kept: "--info --info" leaves two entries and is refused below like two
        // different commands.
        commands.push_back(option.command);
        known = true;
      }
    }
    if (known) continue;
    if (argument == "--json") {
      request.json = true;
      continue;
    }
    if (argument == "--binary") {
      request.binary = true;
      continue;
    }
    if (argument == "--fit") {
      request.fit = true;
      renderOptionGiven = true;
      if (firstRenderOption.empty()) firstRenderOption = "--fit";
      continue;
    }
    // --name VALUE or --name=VALUE
    const size_t equals = argument.find('=');
    // For "--size=320x240" equals is 6, so four characters from index 2 give "size". The start is
    // in range because shorter arguments were taken as files above.
    const std::string_view name = argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    if (argument.substr(0, 2) == "--" && TakesValue(name)) {
      std::string value;
      if (equals != std::string_view::npos) {
        // Only the first '=' divides, so the value may hold others; "--size=" stores an empty
        // value.
        value = std::string(argument.substr(equals + 1));
      } else if (i + 1 < argc) {
        // The next word is the value whatever it looks like, even "--"; advancing i keeps the loop
        // from reading it again as an option or file.
        value = argv[++i];
      } else {
        fail("--" + std::string(name) + " needs a value");
        continue;
      }
      // A repeated option overwrites its earlier value, so the last one given counts.
      request.values[std::string(name)] = value;
      // These belong to --thumbnail or --repair; their presence in values is checked after the
      // loop instead.
      if (name == "max-bytes" || name == "max-elements" || name == "max-hole") continue;
      renderOptionGiven = true;
      if (firstRenderOption.empty()) firstRenderOption = "--" + std::string(name);
      continue;
    }
    std::string message = "unknown option '" + std::string(argument) + "'";
    // A single dash is more likely a file's name than a mistyped option.
    if (argument.substr(0, 2) != "--") {
      message += " (a file whose name starts with '-' goes after '--' or as './" + std::string(argument) + "')";
    }
    fail(message);
  }

  // Help and the version answer whatever else was given.
  for (Command wanted : {Command::Help, Command::Version}) {
    // Help is looked for first, so "--version --help" answers with Help in either order.
    for (Command given : commands) {
      if (given == wanted) {
        request.command = wanted;
        request.usageError.clear();
        return request;
      }
    }
  }
  if (!request.usageError.empty()) return request;
  if (commands.size() > 1) {
    fail("give one of --convert, --render, --thumbnail, --info, --check and --repair");
    return request;
  }
  // With no command option the command stays Desktop, so the checks below also refuse "--fit
  // a.stl".
  if (!commands.empty()) request.command = commands.front();
  if (renderOptionGiven && request.command != Command::Render) fail(firstRenderOption + " belongs to --render");
  if (request.json && request.command != Command::Check && request.command != Command::Repair) {
    fail("--json belongs to --check and --repair");
  }
  if (request.binary && request.command != Command::Convert && request.command != Command::Repair) {
    fail("--binary belongs to --convert and --repair");
  }
  // Presence alone counts here; the text of a value is not examined in this function.
  for (const char* limit : {"max-bytes", "max-elements"}) {
    if (request.values.count(limit) && request.command != Command::Thumbnail) {
      fail("--" + std::string(limit) + " belongs to --thumbnail");
    }
  }
  if (request.values.count("max-hole") && request.command != Command::Repair) fail("--max-hole belongs to --repair");
  return request;
}

}  // namespace ketmo
