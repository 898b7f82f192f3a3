#pragma once

#include <string>

namespace ketmo {

// Whether two names lead to one file: the same device and inode once links
// are followed, or, where either does not exist yet, the same absolute path
// once the links of the folders on the way are followed. A command that reads
// one and writes the other would write over what it reads.
bool NameTheSameFile(const std::string& first, const std::string& second);

}  // namespace ketmo
