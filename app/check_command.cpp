// The command line's mesh check: what the check found, as text or as one
// JSON object.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>

#include "app/check_report.h"
#include "app/command_line_commands.h"
#include "mesh/mesh_check.h"

namespace ketmo {

namespace {

// The steady clock never steps back when the system time is set, so a duration taken here cannot
// come out negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Each line is a lower-case label, a colon and the value. CheckMeshFile prints further lines after
// these: the skipped faces, if there are some, and the two timings.
void PrintCheckText(const std::string& path, const MeshModel& model, const MeshCheckResult& r) {
  std::printf("file: %s\n", path.c_str());
  std::printf("nodes: %d\nelements: %d\ntriangles: %d\nquadrilaterals: %d\n", r.nodes, r.elements, r.triangles,
              r.quadrilaterals);
  std::printf("positions: %lld\nedges: %lld\n", (long long)r.positions, (long long)r.edges);
  std::printf("open edges: %lld\nnon-manifold edges: %lld\ninconsistent edges: %lld\n", (long long)r.openEdges,
              (long long)r.nonManifoldEdges, (long long)r.inconsistentEdges);
  std::printf("degenerate elements: %lld\nduplicate elements: %lld\n", (long long)r.degenerateElements,
              (long long)r.duplicateElements);
  // When crossingComplete is false the count is only a lower bound: 12 crossings found then print
  // as "at least 12".
  std::printf("crossing elements: %s%lld\n", r.crossingComplete ? "" : "at least ", (long long)r.crossingElements);
  std::printf("shells: %lld\n", (long long)r.shells);
  std::printf("bounds: %.9g %.9g %.9g to %.9g %.9g %.9g\n", model.minX, model.minY, model.minZ, model.maxX, model.maxY,
              model.maxZ);
  std::printf("area: %.9g\n", r.area);
  // The volume line is printed in both cases, so a script can rely on its label, but its value is
  // a number only for a closed mesh.
  if (r.closed) {
    std::printf("volume: %.9g\n", r.volume);
  } else {
    std::printf("volume: not closed\n");
  }
  if (r.elements == 0) std::printf("no elements\n");
}

// Builds the object without printing it, so that CheckMeshFile can add its own members before
// writing. QJsonObject keeps its keys sorted, so the order of the assignments below does not show
// in the output.
QJsonObject CheckJson(const std::string& path, const MeshModel& model, const MeshCheckResult& r) {
  QJsonObject object;
  // JSON text is Unicode: a name that is not UTF-8 shows its bytes as the
  // replacement character.
  object["file"] = QFile::decodeName(QByteArray::fromStdString(path));
  object["nodes"] = r.nodes;
  object["elements"] = r.elements;
  object["triangles"] = r.triangles;
  object["quadrilaterals"] = r.quadrilaterals;
  // The cast picks QJsonValue's 64-bit integer constructor; a 64-bit type that is not exactly
  // qint64 would leave the choice of constructor ambiguous.
  object["positions"] = qint64(r.positions);
  object["edges"] = qint64(r.edges);
  object["open_edges"] = qint64(r.openEdges);
  object["non_manifold_edges"] = qint64(r.nonManifoldEdges);
  object["inconsistent_edges"] = qint64(r.inconsistentEdges);
  object["degenerate_elements"] = qint64(r.degenerateElements);
  object["duplicate_elements"] = qint64(r.duplicateElements);
  object["crossing_elements"] = qint64(r.crossingElements);
  object["crossing_elements_complete"] = r.crossingComplete;
  object["shells"] = qint64(r.shells);
  object["bounds"] = QJsonObject{{"min", QJsonArray{model.minX, model.minY, model.minZ}},
                                 {"max", QJsonArray{model.maxX, model.maxY, model.maxZ}}};
  object["area"] = r.area;
  object["closed"] = r.closed;
  // The key is present for an open mesh too, with null in place of a number, so a reader need not
  // test for a missing member.
  object["volume"] = r.closed ? QJsonValue(r.volume) : QJsonValue(QJsonValue::Null);
  object["no_elements"] = r.elements == 0;
  // CheckMeshFile takes its exit status from the same Sound(), so this member and the status
  // agree.
  object["sound"] = r.Sound();
  return object;
}

// Joins the nonzero counts in the fixed order of the table: 2 inconsistent edges and 5 crossing
// elements give "inconsistent edges 2, crossing elements 5".
std::string DefectNames(const MeshCheckResult& r) {
  std::string names;
  const struct {
    const char* name;
    int64_t count;
  } defects[] = {{"open edges", r.openEdges},
                 {"non-manifold edges", r.nonManifoldEdges},
                 {"inconsistent edges", r.inconsistentEdges},
                 {"degenerate elements", r.degenerateElements},
                 {"duplicate elements", r.duplicateElements},
                 {"crossing elements", r.crossingElements}};
  for (const auto& defect : defects) {
    if (defect.count == 0) continue;
    names += (names.empty() ? "" : ", ") + std::string(defect.name) + " " + std::to_string(defect.count);
  }
  // An empty mesh has no count to show for this defect, so it stands outside the table and is
  // named without a number.
  if (r.elements == 0) names += names.empty() ? "no elements" : ", no elements";
  return names;
}

// Returns kExitSuccess for a sound mesh, kExitDefects for one with defects, and kExitUnreadable
// when the file cannot be read or memory runs out during the check.
int CheckMeshFile(const std::string& path, bool json) {
  MeshModel model;
  MeshReadReport report;
  const auto readStart = std::chrono::steady_clock::now();
  // On failure ReadMeshReporting has already printed the reason and freed the model, so nothing is
  // left to release here.
  if (!ReadMeshReporting(path, model, &report)) return kExitUnreadable;
  const double readSeconds = SecondsSince(readStart);
  // The bounds must be set before either output is made. This stands between the two timings and
  // counts in neither.
  if (model.nodeCount > 0) ComputeBounds(model);

  const auto checkStart = std::chrono::steady_clock::now();
  MeshCheckResult result;
  // The handler is silenced so that running out of memory gives just the one message below. It is
  // process-wide state, so the previous one is put back right after the check, before the result
  // is looked at.
  const MeshMessageHandler previous = SetOutOfMemoryHandler([](const char*) {});
  const int checked = CheckMesh(model, result);
  SetOutOfMemoryHandler(previous);
  const double checkSeconds = SecondsSince(checkStart);
  if (checked != 0) {
    std::fprintf(stderr, "ketmo: cannot check %s: not enough memory\n", path.c_str());
    FreeMesh(model);
    return kExitUnreadable;
  }
  if (json) {
    QJsonObject object = CheckJson(path, model, result);
    // Faces the file holds that gave no element: the edges they would have
    // closed count as open above.
    object["skipped_faces"] = qint64(report.skippedFaces);
    object["read_seconds"] = readSeconds;
    object["check_seconds"] = checkSeconds;
    // The byte array from toJson is a temporary that lives until fputs returns, so the pointer
    // stays valid for the whole write.
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
  } else {
    PrintCheckText(path, model, result);
    // The text mentions skipped faces only when there are some, while the JSON object holds the
    // member even at 0.
    if (report.skippedFaces > 0) {
      std::printf("skipped faces: %lld (fewer than three corners)\n", (long long)report.skippedFaces);
    }
    std::printf("read in: %.3f s\nchecked in: %.3f s\n", readSeconds, checkSeconds);
  }
  FreeMesh(model);
  return result.Sound() ? kExitSuccess : kExitDefects;
}

}  // namespace ketmo
