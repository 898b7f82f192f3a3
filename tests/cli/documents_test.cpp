// What the program's help, its manual page and its AppStream metainfo say
// about it agrees with the program: the formats of the format table, and each
// command's options.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ketmo_process.h"
#include "mesh/mesh_formats.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the first `from` up to the next `to` after it; empty when
// either is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start + from.size());
  if (end == std::string::npos) return "";
  return text.substr(start, end - start);
}

// The manual page's text with its escaped dashes plain.
std::string ManPage() {
  std::string text = FileText(KETMO_MAN_PAGE);
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// Where each document describes the program as a whole, as a reader meets it.
std::map<std::string, std::string> Descriptions() {
  const std::string help = Ketmo({"--help"}).out;
  const std::string man = ManPage();
  const std::string metainfo = FileText(KETMO_METAINFO);
  return {
      {"--help's description", Between(help, "Ketmo:", "\n\n")},
      {"the manual page's name line", Between(man, ".SH NAME", ".SH")},
      {"the manual page's description", Between(man, ".SH DESCRIPTION", "\n.PP")},
      {"the metainfo's description", Between(metainfo, "<description>", "</p>")},
      {"the metainfo's features", Between(metainfo, "<ul>", "</ul>")},
  };
}

TEST(Documents, NameEveryFormatOfTheFormatTable) {
  for (const auto& [where, text] : Descriptions()) {
    ASSERT_FALSE(text.empty()) << where << " is missing";
    for (const ketmo::MeshFormat& format : ketmo::MeshFormats()) {
      EXPECT_NE(text.find(format.name), std::string::npos) << where << " does not name " << format.name << ":\n"
                                                           << text;
    }
  }
}

// The long options after the command's own, as one set: "--convert IN OUT
// [--binary]" gives {--binary}.
std::set<std::string> OptionsAfterTheFirst(const std::string& text) {
  static const std::regex option("--[a-z][a-z-]*[a-z]");
  std::set<std::string> options;
  bool first = true;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    if (!first) options.insert(it->str());
    first = false;
  }
  return options;
}

bool IsHelpOrVersion(const std::string& option) { return option == "--help" || option == "--version"; }

// Each command of the help's usage has the same options in the manual page's synopsis.
TEST(Documents, TheManualPageSynopsisGivesEachCommandTheOptionsOfTheHelp) {
  const std::string help = Ketmo({"--help"}).out;
  std::map<std::string, std::set<std::string>> usage, synopsis;
  static const std::regex command("--[a-z][a-z-]*[a-z]");
  std::istringstream lines(Between(help, "Usage:", "\n\n"));
  for (std::string line; std::getline(lines, line);) {
    std::smatch first;
    if (std::regex_search(line, first, command) && !IsHelpOrVersion(first.str())) usage[first.str()] = OptionsAfterTheFirst(line);
  }
  const std::string man = Between(ManPage(), ".SH SYNOPSIS", ".SH DESCRIPTION");
  for (size_t at = man.find(".SY ketmo"); at != std::string::npos;) {
    const size_t next = man.find(".SY ketmo", at + 1);
    const std::string block = man.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch first;
    if (std::regex_search(block, first, command) && !IsHelpOrVersion(first.str())) synopsis[first.str()] = OptionsAfterTheFirst(block);
    at = next;
  }
  EXPECT_GE(usage.size(), 6u);
  EXPECT_EQ(synopsis, usage);
}

}  // namespace
