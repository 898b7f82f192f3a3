/*
 * Writes a mesh as OFF text: a header with the counts, then the nodes, then the elements. Each
 * line is built in the space Reserve returns and handed on by Commit, and Finish decides the
 * result the caller gets.
 */
#include "mesh/off_writer.h"

#include "mesh/writer_output.h"

namespace {

using ketmo::FormatIndex;
using ketmo::FormatShortest;

int WriteOffFile(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  ketmo::BlockSink sink(file);
  char* out = ketmo::PutText(sink.Reserve(), "OFF\n");
  out = FormatIndex(out, model.nodeCount);
  *out++ = ' ';
  out = FormatIndex(out, model.elementCount);
  sink.Commit(ketmo::PutText(out, " 0\n"));
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    out = FormatShortest(sink.Reserve(), node.x);
    *out++ = ' ';
    out = FormatShortest(out, node.y);
    *out++ = ' ';
    out = FormatShortest(out, node.z);
    *out++ = '\n';
    sink.Commit(out);
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    // Every corner count but 4 is written as 3, so the leading number always agrees with the
    // indices that follow it on the line.
    const int corners = element.cornerCount == 4 ? 4 : 3;
    out = sink.Reserve();
    *out++ = char('0' + corners);
    for (int c = 0; c < corners; ++c) {
      *out++ = ' ';
      out = FormatIndex(out, element.indices[c]);
    }
    *out++ = '\n';
    sink.Commit(out);
  }
  return sink.Finish();
}

}  // namespace

int WriteOff(const char* path, const MeshModel& model) {
  return ketmo::FailingOnNonFinite(&WriteOffFile, path, model);
}
