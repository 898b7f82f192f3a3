#pragma once

#include <string>
#include <utility>
#include <vector>

// Zip files (3MF packages) written and read with libzip, as other programs
// write and read them.

// Writes the parts in order, deflated unless `store`. Returns the path.
using ZipParts = std::vector<std::pair<std::string, std::string>>;
std::string WriteZip(const std::string& path, const ZipParts& parts, bool store = false);

// The inflated bytes of the entry of that name; empty, with a test failure,
// when the archive or the entry cannot be read.
std::string ReadZipEntry(const std::string& path, const std::string& name);
