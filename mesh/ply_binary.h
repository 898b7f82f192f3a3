#pragma once

#include "mesh/mesh_model.h"
#include "mesh/ply_header.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

namespace ketmo::ply {

// The data of a binary PLY file after its header: 0 loaded; 1 failure with
// `outcome.problem` set; kReadCancelled. The model is empty unless loaded.
int ReadBinaryData(const ReadOnlyFile& file, const Header& header, ReadObserver* observer, MeshModel& model,
                   MeshReadReport& outcome);

}  // namespace ketmo::ply
