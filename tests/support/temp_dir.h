#pragma once

#include <string>

// A fresh folder per test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Writes the bytes to a file of this folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Names of the entries in the folder.
  int EntryCount() const;

 private:
  std::string m_path;
};

std::string ReadFileBytes(const std::string& path);

