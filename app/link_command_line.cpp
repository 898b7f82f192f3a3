/*
 * Turns a registered handler command and a target into an argument list, with no shell in between.
 * The command is cut at its placeholder before it is split, and the target is appended last, so
 * the splitter never interprets the target's characters.
 */
#include "app/link_command_line.h"

#include <algorithm>
#include <string_view>

namespace ketmo {

namespace {

// Where the registered command takes the document: "%1" as registered for
// ".htm", or the field codes of the desktop's Exec lines. The placeholder
// and everything after it give way to the target.
std::string::size_type PlaceholderPosition(const std::string& command) {
  if (const auto quoted = command.find("\"%1\""); quoted != std::string::npos) return quoted;
  if (const auto plain = command.find("%1"); plain != std::string::npos) return plain;
  std::string::size_type first = std::string::npos;
  for (const char* code : {"%u", "%U", "%f", "%F"}) {
    auto at = command.find(code);
    if (at == std::string::npos) continue;
    // An opening quote goes too: left behind, it would make an extra empty argument before the
    // target.
    if (at > 0 && command[at - 1] == '"') --at;
    // npos is the largest value, so the first code found replaces it.
    first = std::min(first, at);
  }
  return first;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  std::string current;
  // Kept apart from `current` so that "" still yields an empty argument.
  bool inArgument = false;
  bool quoted = false;
  for (std::string::size_type i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Before any other character the backslash stays as text.
      if (c == '\\' && i + 1 < line.size() && std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
        current += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      inArgument = true;
      if (c == '"') {
        // Quotes may open mid-argument: a"b c"d gives ab cd.
        quoted = true;
      } else {
        current += c;
      }
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}


std::vector<std::string> HandlerArguments(const std::string& command, const std::string& target) {
  std::string program = command;
  if (const auto at = PlaceholderPosition(program); at != std::string::npos) program.erase(at);
  std::vector<std::string> arguments = SplitCommandLine(program);
  arguments.push_back(target);
  return arguments;
}

}  // namespace ketmo
