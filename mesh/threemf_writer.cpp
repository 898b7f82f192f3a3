#include "mesh/threemf_writer.h"

#include <sys/types.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "mesh/writer_output.h"

namespace {

using ketmo::FormatIndex;
using ketmo::FormatShortest;
using ketmo::PutText;

constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

constexpr std::string_view kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\""
    " Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

constexpr std::string_view kModelStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<model unit=\"";

// After the unit's name.
constexpr std::string_view kModelHead =
    "\" xml:lang=\"en-US\""
    " xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
    " <metadata name=\"Application\">Ketmo</metadata>\n"
    " <resources>\n"
    "  <object id=\"1\" type=\"model\">\n"
    "   <mesh>\n"
    "    <vertices>\n";

constexpr std::string_view kModelMiddle =
    "    </vertices>\n"
    "    <triangles>\n";

constexpr std::string_view kModelTail =
    "    </triangles>\n"
    "   </mesh>\n"
    "  </object>\n"
    " </resources>\n"
    " <build>\n"
    "  <item objectid=\"1\"/>\n"
    " </build>\n"
    "</model>\n";

// The model part, made a block of records at a time as the archive reads it,
// so that the text of a large mesh is never held whole.
class ModelText {
 public:
  explicit ModelText(const MeshModel& model)
      : m_model(model),
        // The numbers are written as they are: a mesh without a unit was
        // always written as millimetres.
        m_unit(model.unit == LengthUnit::kNone ? LengthUnit::kMillimeter : model.unit),
        m_block(kBlock + kRecord) {
    zip_error_init(&m_error);
  }
  ~ModelText() { zip_error_fini(&m_error); }
  ModelText(const ModelText&) = delete;
  ModelText& operator=(const ModelText&) = delete;

  // The length of the whole text, which the archive needs to know beforehand to
  // write the part's sizes in their short form: one pass that discards the text.
  void Measure() {
    Rewind();
    m_size = 0;
    while (Refill()) m_size += m_used;
    Rewind();
  }

  // The source through which the archive reads the text.
  static zip_int64_t Source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ModelText& text = *static_cast<ModelText*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        text.Rewind();
        return 0;
      case ZIP_SOURCE_READ:
        return zip_int64_t(text.Read(static_cast<char*>(data), length));
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &text.m_error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = text.m_size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&text.m_error, data, length);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
      default:
        zip_error_set(&text.m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  enum class Stage { kHead, kVertices, kMiddle, kTriangles, kTail, kDone };
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kRecord = 4096;  // more than any single record needs

  void Rewind() {
    m_stage = Stage::kHead;
    m_next = 0;
    m_used = m_read = 0;
  }

  size_t Read(char* to, zip_uint64_t room) {
    size_t copied = 0;
    while (copied < room) {
      if (m_read == m_used && !Refill()) break;
      const size_t piece = std::min(size_t(room - copied), m_used - m_read);
      std::memcpy(to + copied, m_block.data() + m_read, piece);
      m_read += piece;
      copied += piece;
    }
    return copied;
  }

  // The next records in place of the block's; false when the text has ended.
  bool Refill() {
    char* const start = m_block.data();
    char* out = start;
    while (m_stage != Stage::kDone && size_t(out - start) < kBlock) out = NextRecord(out);
    m_used = size_t(out - start);
    m_read = 0;
    return m_used > 0;
  }

  char* NextRecord(char* out) {
    switch (m_stage) {
      case Stage::kHead:
        m_stage = Stage::kVertices;
        out = PutText(out, kModelStart);
        out = PutText(out, UnitName(m_unit));
        return PutText(out, kModelHead);
      case Stage::kVertices:
        if (m_next == m_model.nodeCount) {
          m_stage = Stage::kMiddle;
          return out;
        }
        return PutVertex(out, m_model.nodes[m_next++]);
      case Stage::kMiddle:
        m_stage = Stage::kTriangles;
        m_next = 0;
        return PutText(out, kModelMiddle);
      case Stage::kTriangles:
        if (m_next == m_model.elementCount) {
          m_stage = Stage::kTail;
          return out;
        }
        return PutElement(out, m_model.elements[m_next++]);
      case Stage::kTail:
        m_stage = Stage::kDone;
        return PutText(out, kModelTail);
      case Stage::kDone:
        break;
    }
    return out;
  }

  static char* PutVertex(char* out, const MeshNode& node) {
    out = PutText(out, "     <vertex x=\"");
    out = FormatShortest(out, node.x);
    out = PutText(out, "\" y=\"");
    out = FormatShortest(out, node.y);
    out = PutText(out, "\" z=\"");
    out = FormatShortest(out, node.z);
    return PutText(out, "\"/>\n");
  }

  static char* PutTriangle(char* out, int32_t a, int32_t b, int32_t c) {
    out = PutText(out, "     <triangle v1=\"");
    out = FormatIndex(out, a);
    out = PutText(out, "\" v2=\"");
    out = FormatIndex(out, b);
    out = PutText(out, "\" v3=\"");
    out = FormatIndex(out, c);
    return PutText(out, "\"/>\n");
  }

  // A triangle must name three different vertices for a consumer to take the
  // package: one that names a vertex twice (a quadrilateral with a repeated
  // corner, split) has no area and is left out.
  static char* PutTriangle(char* out, const int32_t* c, int a, int b, int d) {
    if (c[a] == c[b] || c[b] == c[d] || c[a] == c[d]) return out;
    return PutTriangle(out, c[a], c[b], c[d]);
  }

  static char* PutElement(char* out, const MeshElement& element) {
    out = PutTriangle(out, element.indices, 0, 1, 2);
    return element.cornerCount == 4 ? PutTriangle(out, element.indices, 0, 2, 3) : out;
  }

  const MeshModel& m_model;
  LengthUnit m_unit;
  std::vector<char> m_block;
  size_t m_used = 0;  // bytes of the block that hold text
  size_t m_read = 0;  // of those, handed to the archive
  Stage m_stage = Stage::kHead;
  int32_t m_next = 0;  // the next node or element
  zip_uint64_t m_size = 0;
  zip_error_t m_error;
};

// The archive as libzip writes it, put into the safe file writer's stream:
// libzip writes each part's header, its data, then goes back to complete the
// header, and finally the directory. Committing the file is left to the caller
// once the archive is closed.
class ArchiveTarget {
 public:
  explicit ArchiveTarget(ketmo::SafeFileWriter& file) : m_file(file) { zip_error_init(&m_error); }
  ~ArchiveTarget() { zip_error_fini(&m_error); }
  ArchiveTarget(const ArchiveTarget&) = delete;
  ArchiveTarget& operator=(const ArchiveTarget&) = delete;

  // The errno of the first failed write or seek; 0 when there was none.
  int FailureErrno() const { return m_errno; }

  static zip_int64_t Source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ArchiveTarget& target = *static_cast<ArchiveTarget*>(state);
    FILE* stream = target.m_file.Stream();
    switch (command) {
      case ZIP_SOURCE_STAT: {
        // An empty file to start from: the package is written anew.
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &target.m_error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = 0;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
      }
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:  // nothing to read from an empty file
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:  // the caller abandons the temporary file
      case ZIP_SOURCE_REMOVE:
      case ZIP_SOURCE_FREE:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
        return 0;
      case ZIP_SOURCE_WRITE:
        if (!target.m_file.Write(data, length)) return target.Fail(ZIP_ER_WRITE);
        return zip_int64_t(length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &target.m_error);
        if (!seek) return -1;
        if (fseeko(stream, off_t(seek->offset), seek->whence) != 0) return target.Fail(ZIP_ER_SEEK);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ftello(stream);
        return at < 0 ? target.Fail(ZIP_ER_TELL) : zip_int64_t(at);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&target.m_error, data, length);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      default:
        zip_error_set(&target.m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  zip_int64_t Fail(int zipError) {
    if (m_errno == 0) m_errno = errno != 0 ? errno : EIO;
    zip_error_set(&m_error, zipError, m_errno);
    return -1;
  }

  ketmo::SafeFileWriter& m_file;
  zip_error_t m_error;
  int m_errno = 0;
};

constexpr zip_uint32_t kDeflateLevel = 2;

// Discards an archive that was not closed, writing nothing more.
struct OpenArchive {
  zip_t* archive = nullptr;
  ~OpenArchive() {
    if (archive) zip_discard(archive);
  }
};

bool AddPart(zip_t* archive, const char* name, zip_source_t* data) {
  if (!data) return false;
  const zip_int64_t index = zip_file_add(archive, name, data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    return false;
  }
  // libzip deflates at level 9 by default, which spends several times as long
  // as level 2 on a mesh's repetitive text for a part about a fifth smaller.
  return zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) == 0;
}

zip_source_t* TextSource(zip_t* archive, std::string_view text) {
  return zip_source_buffer(archive, text.data(), text.size(), 0);
}

// Writes the whole package through the target; the errno that explains a
// failure, or 0 on success.
int WritePackage(ArchiveTarget& target, ModelText& model) {
  zip_source_t* file = zip_source_function_create(&ArchiveTarget::Source, &target, nullptr);
  if (!file) return ENOMEM;
  OpenArchive open;
  open.archive = zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  if (!open.archive) {
    zip_source_free(file);
    return target.FailureErrno() != 0 ? target.FailureErrno() : ENOMEM;
  }
  const bool added = AddPart(open.archive, "[Content_Types].xml", TextSource(open.archive, kContentTypes)) &&
                     AddPart(open.archive, "_rels/.rels", TextSource(open.archive, kRelationships)) &&
                     AddPart(open.archive, "3D/3dmodel.model", zip_source_function(open.archive, &ModelText::Source, &model));
  if (added && zip_close(open.archive) == 0) {
    open.archive = nullptr;
    return 0;
  }
  if (target.FailureErrno() != 0) return target.FailureErrno();
  return zip_error_code_zip(zip_get_error(open.archive)) == ZIP_ER_MEMORY ? ENOMEM : EIO;
}

int Write3mfFile(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  ModelText text(model);
  text.Measure();
  ArchiveTarget target(file);
  const int failure = WritePackage(target, text);
  if (failure == 0) return file.Commit() ? 0 : 1;
  file.Abandon();
  errno = failure;
  return 1;
}

}  // namespace

int Write3mf(const char* path, const MeshModel& model) {
  return ketmo::FailingOnNonFinite(&Write3mfFile, path, model);
}
