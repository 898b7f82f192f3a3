/*
 * Reads a PLY file into a mesh model. Both ReadPly forms lead to ReadPlyFile, which reads the
 * header, lets the observer judge the declared size and then branches by format: binary data goes
 * to ReadBinaryData, ASCII data to ReadAscii. ReadAscii works out which lines belong to which
 * element, checks the counts against the file and passes the line ranges to ReadTextMesh with an
 * AsciiSyntax, which parses single vertex and face lines. Results are 0 for success, 1 for a
 * failure described in `outcome.problem`, and kReadCancelled; the caller's report is written only
 * at the end.
 */
#include "mesh/ply_reader.h"

#include <string>
#include <vector>

#include "mesh/memory_guard.h"
#include "mesh/number_text.h"
#include "mesh/ply_binary.h"
#include "mesh/ply_header.h"
#include "mesh/read_only_file.h"
#include "mesh/text_mesh.h"
#include "mesh/text_records.h"

namespace {

using ketmo::RecordValues;
using ketmo::TextRecords;
namespace ply = ketmo::ply;

// Tells TextRecords which lines count as records: blank ones do not, so they shift no record
// numbers.
bool HoldsRecord(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (!ketmo::IsBlank(text[i])) return true;
  }
  return false;
}

// An ASCII record: the values of the element's properties in order, a list as
// its count and its items.
class AsciiSyntax final : public ketmo::TextMeshSyntax {
 public:
  // Keeps a reference, so the header must outlive this object.
  explicit AsciiSyntax(const ply::Header& header) : m_header(header) {}

  // Walks the declared properties and the values of the line side by side. With properties x, y,
  // z, red the line "0 1 2.5 255" gives the node (0, 1, 2.5), and 255 is stepped over unparsed.
  bool Vertex(const char* text, size_t length, MeshNode& node, std::string& why) const override {
    const ply::Element& element = m_header.elements[size_t(m_header.vertexElement)];
    RecordValues values(text, length);
    const char* value = "";
    size_t size = 0;
    for (size_t p = 0; p < element.properties.size(); ++p) {
      double* coordinate = int(p) == m_header.x   ? &node.x
                           : int(p) == m_header.y ? &node.y
                           : int(p) == m_header.z ? &node.z
                                                  : nullptr;
      if (coordinate && !element.properties[p].isList) {
        const RecordValues::Number number = values.NextNumber(*coordinate);
        // The comma sets `why` first and then returns false; the other refusals in this class do
        // the same.
        if (number == RecordValues::Number::kNone) return why = "too few values", false;
        if (number == RecordValues::Number::kNotNumber) {
          return why = ketmo::QuotedValue(values.Refused()) + " is not a number", false;
        }
        continue;
      }
      int64_t count = 1;
      if (element.properties[p].isList && !ListCount(values, count, why)) return false;
      // Stops at the first missing value, so a huge list count costs no more than the length of
      // the line.
      for (int64_t i = 0; i < count; ++i) {
        if (!values.Next(value, size)) return why = "too few values", false;
      }
      if (coordinate) *coordinate = ketmo::ParseDouble(value, size);
    }
    return true;
  }

  // With the corner list as the only property, "3 0 1 2" gives the corners 0, 1, 2. Other
  // properties are stepped over, whether they come before or after the list.
  bool Face(const char* text, size_t length, int32_t nodeCount, std::vector<int32_t>& corners,
            std::string& why) const override {
    const ply::Element& element = m_header.elements[size_t(m_header.faceElement)];
    RecordValues values(text, length);
    const char* value = "";
    size_t size = 0;
    for (size_t p = 0; p < element.properties.size(); ++p) {
      int64_t count = 1;
      if (element.properties[p].isList && !ListCount(values, count, why)) return false;
      const bool indices = int(p) == m_header.indices;
      // Drops whatever the caller's vector still held, so that corners of another face cannot mix
      // in.
      if (indices) corners.clear();
      for (int64_t i = 0; i < count; ++i) {
        if (!indices) {
          if (!values.Next(value, size)) return why = "too few values", false;
          continue;
        }
        int64_t index = 0;
        const RecordValues::Whole item = values.NextWhole(index);
        if (item == RecordValues::Whole::kNone) return why = "too few values", false;
        if (item == RecordValues::Whole::kNotWhole) return why = "index " + ketmo::NotAnInteger(values.Refused()), false;
        // Indices start at 0, so with 8 vertices 7 is the largest accepted. The test is made on 64
        // bits, before the value is narrowed to int32_t below.
        if (index < 0 || index >= nodeCount) {
          why = "index " + std::to_string(index) + " beyond the " + std::to_string(nodeCount) + " vertices";
          return false;
        }
        corners.push_back(int32_t(index));
      }
    }
    return true;
  }

 private:
  static bool ListCount(RecordValues& values, int64_t& count, std::string& why) {
    const RecordValues::Whole whole = values.NextWhole(count);
    if (whole == RecordValues::Whole::kNone) return why = "too few values", false;
    if (whole == RecordValues::Whole::kNotWhole) return why = "list count " + ketmo::NotAnInteger(values.Refused()), false;
    // Zero passes: the list is then empty and the next property follows directly.
    if (count < 0) return why = "a list count that is not one", false;
    return true;
  }

  const ply::Header& m_header;
};

int ReadAscii(const ketmo::ReadOnlyFile& file, const ply::Header& header, ReadObserver* observer, MeshModel& model,
              MeshReadReport& outcome) {
  TextRecords records(file, header.dataStart, &HoldsRecord);
  const uint64_t body = records.BodyBytes();
  // Each record is a line; an element without properties has none. Where each
  // element's records begin, and which element the mesh ends with.
  std::vector<int64_t> first(header.elements.size(), 0);
  int64_t next = 0;
  const int last = std::max(header.vertexElement, header.faceElement);
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const ply::Element& element = header.elements[e];
    // Counted in records, not bytes. With 8 vertices, 12 edges and 6 faces in that order, the
    // elements begin at 0, 8 and 20.
    first[e] = next;
    if (element.properties.empty()) continue;
    // A value takes a character and a separator at least.
    if (uint64_t(element.count) > (body + 1) / (2 * element.properties.size())) {
      // Elements behind the mesh are not read, so an impossible count there does no harm.
      if (int(e) > last) break;
      outcome.problem = element.name + ": " + std::to_string(element.count) + " records cannot fit in the file";
      return 1;
    }
    next += element.count;
  }
  const ply::Element& vertices = header.elements[size_t(header.vertexElement)];
  if (vertices.count == 0) {
    outcome.problem = "the file holds no vertices";
    return 1;
  }

  // Two passes over the body: the count, then the vertices and faces.
  ketmo::ProgressMeter meter(observer, 2 * body);
  // The count has to come first, because the checks below need Total().
  switch (records.Count(meter)) {
    case TextRecords::Counted::kDone: break;
    case TextRecords::Counted::kCancelled: return kReadCancelled;
    case TextRecords::Counted::kLineTooLong: outcome.problem = "a line is too long"; return 1;
    case TextRecords::Counted::kUnreadable: outcome.problem = "the file cannot be read"; return 1;
  }
  for (int e = 0; e <= last; ++e) {
    const ply::Element& element = header.elements[size_t(e)];
    // Elements are checked in file order, so the first one short of records is where the data
    // ends. With 8 vertices, 6 faces and 11 records, 11 is less than 8 + 6 and the message says
    // "face 3 of 6".
    if (element.properties.empty() || records.Total() >= first[size_t(e)] + element.count) continue;
    outcome.problem = element.name + " " + std::to_string(records.Total() - first[size_t(e)]) + " of " +
                      std::to_string(element.count) + ": the data ends";
    return 1;
  }
  ketmo::TextMeshLayout layout{first[size_t(header.vertexElement)], vertices.count, 0, 0};
  // Without a corner list the face range stays empty and only vertices are read.
  if (header.faceElement >= 0 && header.indices >= 0) {
    layout.faceFirst = first[size_t(header.faceElement)];
    layout.faceCount = header.elements[size_t(header.faceElement)].count;
  }
  return ketmo::ReadTextMesh(records, layout, AsciiSyntax(header), meter, model, outcome);
}

int ReadPlyFile(const ketmo::ReadOnlyFile& file, ReadObserver* observer, MeshModel& model, MeshReadReport& outcome) {
  ply::Header header;
  if (!ply::ReadHeader(file, header, outcome.problem)) return 1;
  if (observer && header.vertexElement >= 0) {
    const int64_t faces = header.faceElement >= 0 ? header.elements[size_t(header.faceElement)].count : 0;
    const DeclaredSize declared{uint64_t(header.elements[size_t(header.vertexElement)].count), uint64_t(faces)};
    // Asked before any data is read, so the observer can turn down a mesh by its declared counts
    // alone. A refusal is reported as a cancelled read.
    if (!observer->Admits(declared)) return kReadCancelled;
  }
  outcome.passedOver = ply::PassedOverBy(header);
  if (header.format == ply::Format::kAscii) return ReadAscii(file, header, observer, model, outcome);
  return ply::ReadBinaryData(file, header, observer, model, outcome);
}

}  // namespace

int ReadPly(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  const ketmo::ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) {
    // Clears what an earlier read may have left in the caller's report.
    if (report) *report = MeshReadReport();
    return file.FailureResult();
  }
  return ReadPly(file, model, observer, report);
}

// Gathers everything in a local outcome and copies it out once, so `report` may be null.
int ReadPly(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  MeshReadReport outcome;
  const int result = ketmo::ReadWithinMemory(model, [&] { return ReadPlyFile(file, observer, model, outcome); });
  // passedOver is set before the data is read, so it has to be taken back when the read does not
  // succeed.
  if (result != 0) {
    outcome.skippedFaces = 0;
    outcome.passedOver = 0;
  }
  // Only result 1 carries a message; success and cancellation leave `problem` empty.
  if (result != 1) outcome.problem.clear();
  if (report) *report = outcome;
  return result;
}
