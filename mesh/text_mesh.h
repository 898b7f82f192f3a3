#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"
#include "mesh/text_records.h"

namespace ketmo {

// What a text format's vertex and face records say (ASCII PLY, OFF).
class TextMeshSyntax {
 public:
  virtual ~TextMeshSyntax() = default;
  // The vertex's coordinates; false with `why` set when the record is not one.
  virtual bool Vertex(const char* text, size_t length, MeshNode& node, std::string& why) const = 0;
  // The face's corners, each checked against the `nodeCount` nodes; false with
  // `why` set when the record is not a face or names a node that is not there.
  virtual bool Face(const char* text, size_t length, int32_t nodeCount, std::vector<int32_t>& corners,
                    std::string& why) const = 0;
};

// Where the vertices and the faces are among the records.
struct TextMeshLayout {
  int64_t vertexFirst = 0;
  int64_t vertexCount = 0;
  int64_t faceFirst = 0;
  int64_t faceCount = 0;
};

// The read after the records were counted, and they cover the layout: one
// pass over the body (advancing the meter by its bytes) stores the vertices
// and checks the faces and writes their elements (as FaceSlots places them).
// 0 loaded, 1 failure with `outcome.problem` set, kReadCancelled; the model is
// empty unless loaded.
int ReadTextMesh(const TextRecords& records, const TextMeshLayout& layout, const TextMeshSyntax& syntax,
                 ProgressMeter& meter, MeshModel& model, MeshReadReport& outcome);

}  // namespace ketmo
