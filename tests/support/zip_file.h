#pragma once

#include <string>
#include <utility>
#include <vector>

// Zip files (3MF packages) written and read with libzip, as other programs
// write and read them.

// The package relationships of a 3MF (_rels/.rels) that name /3D/3dmodel.model.
inline const std::string kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

// Writes the parts in order, deflated unless `store`. Returns the path.
using ZipParts = std::vector<std::pair<std::string, std::string>>;
std::string WriteZip(const std::string& path, const ZipParts& parts, bool store = false);

// The inflated bytes of the entry of that name; empty, with a test failure,
// when the archive or the entry cannot be read.
std::string ReadZipEntry(const std::string& path, const std::string& name);
