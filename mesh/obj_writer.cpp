/*
 * Writes the nodes and then the elements of a mesh as text, each line built in space reserved from
 * a sink and committed before the next is begun. WriteObj runs this through
 * FailingOnExhaustedMemory, and the sink's Finish gives the result.
 */
#include "mesh/obj_writer.h"

#include "mesh/writer_output.h"

namespace {

using ketmo::FormatIndex;
using ketmo::FormatShortest;
using ketmo::PutText;

int WriteObjFile(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  ketmo::BlockSink sink(file);
  sink.Append("# written by ");
  sink.Append(ketmo::kWriterName);
  sink.Append("\n");
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    char* out = PutText(sink.Reserve(), "v ");
    out = FormatShortest(out, node.x);
    *out++ = ' ';
    out = FormatShortest(out, node.y);
    *out++ = ' ';
    out = FormatShortest(out, node.z);
    *out++ = '\n';
    sink.Commit(out);
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    char* out = PutText(sink.Reserve(), "f");
    for (int c = 0; c < (element.cornerCount == 4 ? 4 : 3); ++c) {
      *out++ = ' ';
      // Indices count from 0 in the mesh and from 1 in the file; widening before the addition
      // keeps INT32_MAX from overflowing.
      out = FormatIndex(out, int64_t(element.indices[c]) + 1);
    }
    *out++ = '\n';
    sink.Commit(out);
  }
  return sink.Finish();
}

}  // namespace

int WriteObj(const char* path, const MeshModel& model) {
  return ketmo::FailingOnExhaustedMemory(&WriteObjFile, path, model);
}
