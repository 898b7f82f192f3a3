/*
 * Reads the data of a binary PLY file into a mesh in two passes. The first walks the elements in
 * file order to find where each begins, checks the face indices and counts the mesh elements,
 * leaving checkpoints between faces. Only then is the mesh allocated, at its exact size, and the
 * second pass fills it on several threads: vertices first, since the faces are written with the
 * nodes at hand, then the faces from checkpoint to checkpoint. Both passes report to one progress
 * meter, which also tells whether the observer stopped the read; a failed or stopped read frees
 * the mesh.
 */
#include "mesh/ply_binary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/parallel_chunks.h"
#include "mesh/polygon_faces.h"

namespace ketmo::ply {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;

template <typename T>
T Load(const unsigned char* bytes, bool bigEndian) {
  unsigned char ordered[sizeof(T)];
  std::memcpy(ordered, bytes, sizeof(T));
  if (bigEndian != (std::endian::native == std::endian::big)) std::reverse(ordered, ordered + sizeof(T));
  T value;
  std::memcpy(&value, ordered, sizeof(T));
  return value;
}

double LoadNumber(Type type, const unsigned char* bytes, bool bigEndian) {
  switch (type) {
    case Type::kInt8: return Load<int8_t>(bytes, bigEndian);
    case Type::kUint8: return Load<uint8_t>(bytes, bigEndian);
    case Type::kInt16: return Load<int16_t>(bytes, bigEndian);
    case Type::kUint16: return Load<uint16_t>(bytes, bigEndian);
    case Type::kInt32: return Load<int32_t>(bytes, bigEndian);
    case Type::kUint32: return Load<uint32_t>(bytes, bigEndian);
    case Type::kFloat32: return Load<float>(bytes, bigEndian);
    case Type::kFloat64: return Load<double>(bytes, bigEndian);
  }
  return 0;
}

// Counts and indices are of the integer types only (the header saw to it).
int64_t LoadInteger(Type type, const unsigned char* bytes, bool bigEndian) {
  switch (type) {
    case Type::kInt8: return Load<int8_t>(bytes, bigEndian);
    case Type::kUint8: return Load<uint8_t>(bytes, bigEndian);
    case Type::kInt16: return Load<int16_t>(bytes, bigEndian);
    case Type::kUint16: return Load<uint16_t>(bytes, bigEndian);
    case Type::kInt32: return Load<int32_t>(bytes, bigEndian);
    case Type::kUint32: return Load<uint32_t>(bytes, bigEndian);
    // A type that is no integer yields -1, which the callers refuse both as a list length and as
    // an index.
    default: return -1;
  }
}

// The file read forwards from an offset through a buffer of large reads.
class ByteStream {
 public:
  ByteStream(const ReadOnlyFile& file, uint64_t offset) : m_file(file), m_offset(offset) {
    // A short rest of file gets a small buffer; the 8 bytes more leave room for Need's largest
    // request even then, so 100 bytes left give 108.
    m_buffer.resize(size_t(std::min<uint64_t>(kBlockBytes, file.Size() - std::min(offset, file.Size()))) + 8);
  }

  // Makes `count` bytes (at most 8) readable at Data(); false when the file ends first.
  bool Need(size_t count) {
    if (m_filled - m_pos >= count) return true;
    const size_t unread = m_filled - m_pos;
    // A value may straddle two reads: its unread bytes move to the front and the next read goes in
    // behind them. With 3 bytes left of an 8-byte value, they land at 0 to 2 and reading goes on
    // at 3. Pointers from Data() are stale after this.
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, unread);
    m_offset += m_pos;
    m_pos = 0;
    m_filled = unread;
    const uint64_t fileLeft = m_file.Size() - std::min(m_file.Size(), m_offset + m_filled);
    const size_t more = size_t(std::min<uint64_t>(m_buffer.size() - m_filled, fileLeft));
    if (more > 0 && !m_file.ReadAt(m_offset + m_filled, m_buffer.data() + m_filled, more)) return false;
    m_filled += more;
    return m_filled >= count;
  }
  const unsigned char* Data() const { return m_buffer.data() + m_pos; }
  void Advance(size_t count) { m_pos += count; }
  // Passes over `count` bytes; false when the file ends first.
  bool Skip(uint64_t count) {
    if (count <= m_filled - m_pos) {
      m_pos += size_t(count);
      return true;
    }
    // Beyond the buffer nothing is read: the offset just moves and the buffer is emptied, so the
    // next Need reads from the target. A count near the top of 64 bits could make the sum wrap,
    // which the first test below catches.
    const uint64_t target = Offset() + count;
    if (count > m_file.Size() || target > m_file.Size()) return false;
    m_offset = target;
    m_pos = m_filled = 0;
    return true;
  }
  uint64_t Offset() const { return m_offset + m_pos; }

 private:
  const ReadOnlyFile& m_file;
  uint64_t m_offset;  // the file offset of the buffer's first byte
  std::vector<unsigned char> m_buffer;
  size_t m_pos = 0;
  size_t m_filled = 0;
};

// Walks one record of the element. Scalars go to onScalar(property, bytes);
// lists to onList(property, count, why), which takes the items from the
// stream. False with `why` set when the record cannot be read.
template <typename OnScalar, typename OnList>
bool WalkRecord(ByteStream& in, const Element& element, bool bigEndian, OnScalar onScalar, OnList onList,
                std::string& why) {
  for (size_t p = 0; p < element.properties.size(); ++p) {
    const Property& property = element.properties[p];
    const size_t size = size_t(SizeOf(property.isList ? property.countType : property.type));
    if (!in.Need(size)) {
      why = "the data ends";
      return false;
    }
    if (!property.isList) {
      onScalar(p, in.Data());
      in.Advance(size);
      continue;
    }
    const int64_t count = LoadInteger(property.countType, in.Data(), bigEndian);
    // The stream now stands on the first item. onList must take exactly `count` items, or the next
    // property would be read from the middle of this list.
    in.Advance(size);
    if (count < 0) {
      why = "a list of negative length";
      return false;
    }
    if (!onList(p, count, why)) return false;
  }
  return true;
}

// What a list that is not wanted does: passes over its items.
bool SkipItems(ByteStream& in, const Property& property, int64_t count, std::string& why) {
  if (in.Skip(uint64_t(count) * uint64_t(SizeOf(property.type)))) return true;
  why = "the data ends";
  return false;
}

// A mesh of infinite or undefined coordinates cannot be shown or measured.
constexpr const char* kNotFinite = "a coordinate that is not a finite number";
bool Finite(const MeshNode& node) { return std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z); }

// Where the faces' pass over the file may be taken up again.
struct Checkpoint {
  // A range of faces starts at byte `offset` with face number `face`, and its first mesh element
  // goes to slot `element`, so a thread can begin there without knowing the faces before it.
  uint64_t offset;
  int64_t face;
  int64_t element;
};

class BinaryRead {
 public:
  BinaryRead(const ReadOnlyFile& file, const Header& header, ReadObserver* observer, MeshModel& model,
             MeshReadReport& outcome)
      : m_file(file),
        m_header(header),
        m_big(header.format == Format::kBinaryBigEndian),
        m_dataBytes(file.Size() - std::min(file.Size(), header.dataStart)),
        m_meter(observer, 2 * m_dataBytes),
        m_model(model),
        m_outcome(outcome) {}

  int Run() {
    // Walk also returns true when the observer stopped it, so the meter is asked before anything
    // is allocated.
    if (!Walk()) return Failure();
    if (m_meter.Stopped()) return Cancelled();
    if (AllocateMesh(m_model, int32_t(m_nodeCount), int32_t(m_elementCount)) != 0) {
      m_outcome.problem = "out of memory";
      return Failure();
    }
    if (!StoreVertices() || !StoreFaces()) return m_meter.Stopped() ? Cancelled() : Failure();
    // Brings the meter to its full total of two times the data, whatever the passes left out, such
    // as elements the second pass does not store; the min keeps the subtraction from wrapping.
    Advance(2 * m_dataBytes - std::min<uint64_t>(2 * m_dataBytes, m_advanced));
    if (m_meter.Stopped()) return Cancelled();
    m_model.nodeCount = int32_t(m_nodeCount);
    m_model.elementCount = int32_t(m_elementCount);
    m_outcome.skippedFaces = m_skipped;
    return 0;
  }

 private:
  const Element& ElementAt(int e) const { return m_header.elements[size_t(e)]; }

  // Each pass advances the meter by the data's bytes in all.
  void Advance(uint64_t bytes) {
    m_advanced += bytes;
    if (!m_meter.Stopped()) m_meter.Advance(bytes);
  }

  // Always returns false, so that a caller can return its result. Records count from 0: the fourth
  // of ten faces is named "face 3 of 10".
  bool Fail(const std::string& element, int64_t record, int64_t count, const std::string& why) {
    m_outcome.problem = element + " " + std::to_string(record) + " of " + std::to_string(count) + ": " + why;
    return false;
  }

  // The first pass: every element's place, the faces counted and checked.
  bool Walk() {
    const Element& vertices = ElementAt(m_header.vertexElement);
    if (vertices.count == 0) return m_outcome.problem = "the file holds no vertices", false;
    if (vertices.count > INT32_MAX) return m_outcome.problem = "more vertices than this program holds", false;
    // Set before the loop, because the faces may come ahead of the vertices in the file and their
    // indices are checked against this count.
    m_nodeCount = vertices.count;
    uint64_t offset = m_header.dataStart;
    for (int e = 0; e < int(m_header.elements.size()); ++e) {
      const Element& element = ElementAt(e);
      const uint64_t start = offset;
      if (e == m_header.vertexElement) m_vertexOffset = offset;
      if (e == m_header.faceElement) m_faceOffset = offset;
      const uint64_t left = m_file.Size() - std::min(m_file.Size(), offset);
      const uint64_t least = element.LeastRecordBytes();
      // Dividing avoids a product that could overflow, and once this test is passed the one below
      // fits too. With 100 bytes left and records of 12, 8 fit, so a count of 9 fails and record
      // 8, counted from 0, is the one cut short. Records with lists vary in size, so no single
      // record can be named there.
      if (least > 0 && uint64_t(element.count) > left / least) {
        if (element.HasLists()) {
          return m_outcome.problem = element.name + ": " + std::to_string(element.count) +
                                     " records cannot fit in the file", false;
        }
        return Fail(element.name, int64_t(left / least), element.count, "the data ends");
      }
      if (!element.HasLists()) {
        offset += uint64_t(element.count) * least;
      } else if (e == m_header.faceElement && m_header.indices >= 0) {
        if (!WalkFaces(offset)) return false;
      } else {
        if (!WalkOther(element, offset)) return false;
      }
      if (e == m_header.vertexElement) m_vertexBytes = offset - start;
      if (e == m_header.faceElement) m_faceBytes = offset - start;
      // WalkFaces reports its own bytes as it goes; adding them here would count them twice.
      if (e != m_header.faceElement) Advance(offset - start);
      if (m_meter.Stopped()) return true;
    }
    Advance(m_dataBytes - std::min<uint64_t>(m_dataBytes, m_advanced));
    if (m_elementCount > INT32_MAX) return m_outcome.problem = "more elements than this program holds", false;
    return true;
  }

  bool WalkOther(const Element& element, uint64_t& offset) {
    // Lists make the record size vary, so the place of the next element is known only after
    // walking all the records.
    ByteStream in(m_file, offset);
    std::string why;
    for (int64_t r = 0; r < element.count; ++r) {
      const bool read = WalkRecord(
          in, element, m_big, [](size_t, const unsigned char*) {},
          [&](size_t p, int64_t count, std::string& w) { return SkipItems(in, element.properties[p], count, w); },
          why);
      if (!read) return Fail(element.name, r, element.count, why);
    }
    offset = in.Offset();
    return true;
  }

  bool WalkFaces(uint64_t& offset) {
    const Element& faces = ElementAt(m_header.faceElement);
    const Property& list = faces.properties[size_t(m_header.indices)];
    const size_t indexBytes = size_t(SizeOf(list.type));
    const uint64_t chunkBytes = TextChunkBytes();
    ByteStream in(m_file, offset);
    m_checkpoints.push_back({offset, 0, 0});
    std::string why;
    for (int64_t f = 0; f < faces.count; ++f) {
      // A checkpoint is set only between records, at the first face that starts at least
      // chunkBytes after the last one. At 4 MiB, 10 MiB of small faces give ranges of about 4, 4
      // and 2 MiB.
      if (in.Offset() - m_checkpoints.back().offset >= chunkBytes) {
        Advance(in.Offset() - m_checkpoints.back().offset);
        if (m_meter.Stopped()) return true;
        m_checkpoints.push_back({in.Offset(), f, m_elementCount});
      }
      auto onList = [&](size_t p, int64_t count, std::string& w) {
        if (int(p) != m_header.indices) return SkipItems(in, faces.properties[p], count, w);
        for (int64_t c = 0; c < count; ++c) {
          if (!in.Need(indexBytes)) return w = "the data ends", false;
          const int64_t index = LoadInteger(list.type, in.Data(), m_big);
          in.Advance(indexBytes);
          if (index < 0 || index >= m_nodeCount) {
            w = "index " + std::to_string(index) + " beyond the " + std::to_string(m_nodeCount) + " vertices";
            return false;
          }
        }
        m_elementCount += ElementsOfFace(count);
        m_skipped += count < 3;
        return true;
      };
      if (!WalkRecord(in, faces, m_big, [](size_t, const unsigned char*) {}, onList, why)) {
        return Fail("face", f, faces.count, why);
      }
      // Checked as it grows: a hostile file would otherwise count on for long.
      if (m_elementCount > INT32_MAX) return m_outcome.problem = "more elements than this program holds", false;
    }
    // The closing checkpoint stands behind the last face, so every range has an end to be checked
    // against, and n checkpoints make n - 1 ranges. With no faces at all the two checkpoints are
    // equal and the one range is empty.
    m_checkpoints.push_back({in.Offset(), faces.count, m_elementCount});
    Advance(in.Offset() - m_checkpoints[m_checkpoints.size() - 2].offset);
    offset = in.Offset();
    return true;
  }

  bool StoreVertices() {
    const Element& vertices = ElementAt(m_header.vertexElement);
    const int coordinates[3] = {m_header.x, m_header.y, m_header.z};
    if (vertices.HasLists()) {
      // Records of varying size are read one after another.
      ByteStream in(m_file, m_vertexOffset);
      std::string why;
      for (int64_t v = 0; v < m_nodeCount; ++v) {
        // node[c] below reaches y and z through x, so MeshNode must keep the three doubles side by
        // side in this order.
        double* node = &m_model.nodes[v].x;
        auto onScalar = [&](size_t p, const unsigned char* bytes) {
          for (int c = 0; c < 3; ++c) {
            if (int(p) == coordinates[c]) node[c] = LoadNumber(vertices.properties[p].type, bytes, m_big);
          }
        };
        auto onList = [&](size_t p, int64_t count, std::string& w) {
          return SkipItems(in, vertices.properties[p], count, w);
        };
        // No problem is set: the first pass has walked these same records, so Failure's general
        // message applies.
        if (!WalkRecord(in, vertices, m_big, onScalar, onList, why)) return false;
        if (!Finite(m_model.nodes[v])) return Fail("vertex", v, m_nodeCount, kNotFinite);
      }
      Advance(m_vertexBytes);
      return !m_meter.Stopped();
    }

    // Records of one size: the vertices are split among the threads.
    size_t at[3];
    Type type[3];
    // Each coordinate lies behind the properties listed before it: with x, y and z as the first
    // three, all 32-bit floats, they are at 0, 4 and 8.
    for (int c = 0; c < 3; ++c) {
      at[c] = 0;
      for (int p = 0; p < coordinates[c]; ++p) at[c] += size_t(SizeOf(vertices.properties[size_t(p)].type));
      type[c] = vertices.properties[size_t(coordinates[c])].type;
    }
    const uint64_t recordBytes = vertices.LeastRecordBytes();
    // At least one record per read and per chunk, however large a record is. Records of 12 bytes
    // give 87381 to a block and 349525 to a chunk of 4 MiB.
    const uint64_t perBlock = std::max<uint64_t>(1, kBlockBytes / recordBytes);
    const uint64_t perChunk = std::max<uint64_t>(1, TextChunkBytes() / recordBytes);
    const uint64_t count = uint64_t(m_nodeCount);
    const size_t chunks = size_t((count + perChunk - 1) / perChunk);
    std::atomic<bool> ok{true};
    // One entry per chunk, written only by the thread that runs it. A bad coordinate stops no
    // chunk, so unless a read fails, the search in order below names the lowest such vertex,
    // however the threads were timed.
    std::vector<int64_t> firstNotFinite(chunks, -1);
    RunParallel(chunks, [&](size_t i) {
      if (!ok || m_meter.Stopped()) return;
      const uint64_t first = i * perChunk, end = std::min(count, first + perChunk);
      std::vector<unsigned char> block(size_t(std::min(perBlock, end - first) * recordBytes));
      for (uint64_t v = first; v < end;) {
        const uint64_t records = std::min(perBlock, end - v);
        if (!m_file.ReadAt(m_vertexOffset + v * recordBytes, block.data(), size_t(records * recordBytes))) {
          ok = false;
          return;
        }
        for (uint64_t r = 0; r < records; ++r) {
          const unsigned char* record = block.data() + r * recordBytes;
          MeshNode& node = m_model.nodes[v + r];
          node = {LoadNumber(type[0], record + at[0], m_big), LoadNumber(type[1], record + at[1], m_big),
                  LoadNumber(type[2], record + at[2], m_big)};
          if (!Finite(node) && firstNotFinite[i] < 0) firstNotFinite[i] = int64_t(v + r);
        }
        v += records;
      }
      Advance((end - first) * recordBytes);
    });
    for (int64_t v : firstNotFinite) {
      if (v >= 0) return Fail("vertex", v, m_nodeCount, kNotFinite);
    }
    return ok && !m_meter.Stopped();
  }

  bool StoreFaces() {
    if (m_checkpoints.empty()) return true;
    const Element& faces = ElementAt(m_header.faceElement);
    const Property& list = faces.properties[size_t(m_header.indices)];
    const size_t indexBytes = size_t(SizeOf(list.type));
    std::atomic<bool> ok{true};
    RunParallel(m_checkpoints.size() - 1, [&](size_t i) {
      if (!ok || m_meter.Stopped()) return;
      const Checkpoint& from = m_checkpoints[i];
      const Checkpoint& to = m_checkpoints[i + 1];
      // The threads write to the model without a lock, because each range fills only the slots
      // from from.element up to to.element.
      ByteStream in(m_file, from.offset);
      std::vector<int32_t> corners;
      int64_t element = from.element;
      std::string why;
      auto onList = [&](size_t p, int64_t count, std::string& w) {
        if (int(p) != m_header.indices) return SkipItems(in, faces.properties[p], count, w);
        corners.clear();
        for (int64_t c = 0; c < count; ++c) {
          if (!in.Need(indexBytes)) return false;
          const int64_t index = LoadInteger(list.type, in.Data(), m_big);
          in.Advance(indexBytes);
          // The file may have changed since the first pass checked it.
          if (index < 0 || index >= m_nodeCount) return false;
          corners.push_back(int32_t(index));
        }
        const int64_t elements = ElementsOfFace(count);
        // Without this, faces that have grown since the first pass would be written over the next
        // range's slots or past the end of the array.
        if (element + elements > to.element) return false;
        if (elements > 0) WriteFaceElements(m_model.nodes, corners.data(), int32_t(count), m_model.elements + element);
        element += elements;
        return true;
      };
      for (int64_t f = from.face; f < to.face; ++f) {
        if (!WalkRecord(in, faces, m_big, [](size_t, const unsigned char*) {}, onList, why)) {
          ok = false;
          return;
        }
      }
      // A range must end exactly where the next begins; fewer elements than counted would leave
      // slots that were never filled.
      if (element != to.element || in.Offset() != to.offset) ok = false;
      Advance(to.offset - from.offset);
    });
    return ok && !m_meter.Stopped();
  }

  int Failure() {
    FreeMesh(m_model);
    // Each refusal in the first pass sets its problem, so an empty one comes from the second pass
    // failing on data the first had accepted.
    if (m_outcome.problem.empty()) m_outcome.problem = "the file changed while it was read";
    return 1;
  }

  int Cancelled() {
    FreeMesh(m_model);
    return kReadCancelled;
  }

  const ReadOnlyFile& m_file;
  const Header& m_header;
  bool m_big;
  // Must stay declared before m_meter, which is constructed from it, as members are initialised in
  // declaration order.
  uint64_t m_dataBytes;
  ProgressMeter m_meter;
  MeshModel& m_model;
  MeshReadReport& m_outcome;
  int64_t m_nodeCount = 0;
  int64_t m_elementCount = 0;
  int64_t m_skipped = 0;
  uint64_t m_vertexOffset = 0, m_vertexBytes = 0;
  uint64_t m_faceOffset = 0, m_faceBytes = 0;
  std::atomic<uint64_t> m_advanced{0};
  std::vector<Checkpoint> m_checkpoints;
};

}  // namespace

int ReadBinaryData(const ReadOnlyFile& file, const Header& header, ReadObserver* observer, MeshModel& model,
                   MeshReadReport& outcome) {
  return BinaryRead(file, header, observer, model, outcome).Run();
}

}  // namespace ketmo::ply
