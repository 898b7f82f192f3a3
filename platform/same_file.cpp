/*
 * Compares two names by the file they reach, or by their resolved paths when stat fails for
 * either.
 */
#include "platform/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace ketmo {

bool NameTheSameFile(const std::string& first, const std::string& second) {
  struct stat a {}, b {};
  if (stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  // The missing tail is still normalised, so "d/x/../f" can match "d/f"; on an error only
  // identical spelling counts.
  std::error_code error;
  const std::filesystem::path resolvedFirst = std::filesystem::weakly_canonical(first, error);
  if (error) return first == second;
  const std::filesystem::path resolvedSecond = std::filesystem::weakly_canonical(second, error);
  if (error) return first == second;
  return resolvedFirst == resolvedSecond;
}

}  // namespace ketmo
