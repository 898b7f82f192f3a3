// The command line's repair: the clean-up, the orientation and the holes
// filled, what was done, and the check of the result, written in OUT's format.
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>

#include "app/check_report.h"
#include "app/command_line_commands.h"
#include "mesh/mesh_check.h"
#include "mesh/mesh_formats.h"
#include "mesh/mesh_repair.h"

namespace ketmo {

namespace {

void PrintRepairText(const MeshRepairReport& r) {
  std::printf("removed: %lld degenerate elements, %lld duplicate elements\n", (long long)r.degenerateRemoved,
              (long long)r.duplicatesRemoved);
  std::printf("flipped: %lld elements\n", (long long)r.flipped);
  std::printf("holes: %lld found, %lld filled with %lld triangles, %lld too large, %lld not filled\n",
              (long long)r.holes.holes, (long long)r.holes.filled, (long long)r.holes.triangles.size(),
              (long long)r.holes.tooLarge, (long long)r.holes.unfilled);
}

// The casts choose the qint64 constructor of QJsonValue; an unsigned size() converts equally well
// to several of them and would not compile.
QJsonObject RepairJson(const MeshRepairReport& r) {
  return QJsonObject{{"degenerate_removed", qint64(r.degenerateRemoved)},
                     {"duplicates_removed", qint64(r.duplicatesRemoved)},
                     {"flipped", qint64(r.flipped)},
                     {"holes", qint64(r.holes.holes)},
                     {"holes_filled", qint64(r.holes.filled)},
                     {"triangles_added", qint64(r.holes.triangles.size())},
                     {"holes_too_large", qint64(r.holes.tooLarge)},
                     {"holes_not_filled", qint64(r.holes.unfilled)}};
}

}  // namespace

// Works in the order refuse, read, repair, check, write, report. An ending without a writer and an
// output refused because of the input both return before the mesh is read, so no work goes into a
// result that cannot be saved. Once the read has succeeded, each return frees the model first.
int RepairMeshFile(const std::string& input, const std::string& output, int64_t maxHoleEdges, bool json,
                   bool binary) {
  const MeshFormat* format = FormatOfName(output);
  if (!format || !format->write) {
    return ReportUsage("cannot write " + output + ": the name must end in " + WritableEndings());
  }
  if (const int refused = RefuseWritingOverInput(input, output); refused != kExitSuccess) return refused;
  MeshModel model;
  if (!ReadMeshReporting(input, model)) return kExitUnreadable;

  // Silences the out-of-memory handler during the repair and check, since a failure gets its own
  // message below. The previous handler goes back before the result is tested, so the error return
  // restores it too.
  const MeshMessageHandler previous = SetOutOfMemoryHandler([](const char*) {});
  MeshRepairReport report;
  HoleFillOptions options;
  options.maxHoleEdges = maxHoleEdges;
  MeshCheckResult result;
  // The check runs on the repaired mesh, and only if the repair returned 0.
  const bool repaired = RepairMesh(model, options, report) == 0 && CheckMesh(model, result) == 0;
  SetOutOfMemoryHandler(previous);
  if (!repaired) {
    std::fprintf(stderr, "ketmo: cannot repair %s: not enough memory\n", input.c_str());
    FreeMesh(model);
    return kExitUnreadable;
  }
  if (model.nodeCount > 0) ComputeBounds(model);

  // Cleared so that the report below cannot pick up an error left by an earlier call.
  errno = 0;
  // A request for binary falls back to the ordinary writer when the format has no binary one.
  const int written = binary && format->writeBinary ? format->writeBinary(output.c_str(), model)
                                                    : format->write(output.c_str(), model);
  if (written != 0) {
    const int status = ReportUnwritable(output, errno);
    FreeMesh(model);
    return status;
  }
  if (json) {
    // The check's object is the base; the repair counts and the input name are added to it.
    QJsonObject object = CheckJson(output, model, result);
    object["repair"] = RepairJson(report);
    object["input"] = QJsonValue(QString::fromLocal8Bit(input.c_str()));
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
  } else {
    PrintRepairText(report);
    PrintCheckText(output, model, result);
  }
  FreeMesh(model);
  // By now the output is written and reported, so remaining defects change only the exit status.
  if (result.Sound()) return kExitSuccess;
  std::fprintf(stderr, "ketmo: %s still has defects: %s\n", output.c_str(), DefectNames(result).c_str());
  return kExitDefects;
}

}  // namespace ketmo
