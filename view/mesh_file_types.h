#pragma once

#include <string>
#include <vector>

#include "mesh/mesh_formats.h"
#include "platform/desktop_services.h"

namespace ketmo {

// The Open dialog's filters: every readable format first, then STL and VRML
// as the dialog has always offered them, then each format alone.
std::vector<FileFilter> OpenFilters();

// A type of Save data: what the dialog lists, the ending it gives the name
// and the writer.
struct SaveType {
  FileFilter filter;
  std::string ending;
  MeshFormat::Writer write;
};

// ASCII STL and VRML first, as they have always been, then binary STL and
// every other format that can be written.
const std::vector<SaveType>& SaveTypes();

}  // namespace ketmo
