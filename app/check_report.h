#pragma once

#include <QJsonObject>
#include <string>

#include "mesh/mesh_check.h"
#include "mesh/mesh_model.h"

namespace ketmo {

// What the check found of a mesh, as --check prints it: lines of text, or the
// members of its JSON object. The model's bounds must be set.
void PrintCheckText(const std::string& path, const MeshModel& model, const MeshCheckResult& result);
QJsonObject CheckJson(const std::string& path, const MeshModel& model, const MeshCheckResult& result);

// The names of the defects the check found ("open edges 3, duplicate
// elements 1"), empty for a sound mesh.
std::string DefectNames(const MeshCheckResult& result);

}  // namespace ketmo
