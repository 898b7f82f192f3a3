/*
 * Fills a mesh's outline indices into mapped memory ahead of drawing, and lets a GL buffer draw
 * straight from it where the context offers GL_AMD_pinned_memory. Prepare needs no context and so
 * can run on a worker; HandTo and TakeBack need the view's context current. After HandTo the
 * buffer depends on this memory, so TakeBack has to run before the object is destroyed, unless the
 * buffers have gone already.
 */
#include "view/prepared_mesh_arrays.h"

// Must precede the GL headers, or glext.h does not declare functions such as glBindBuffer and
// glGetStringi.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ketmo {
namespace {

// Contexts take outside memory for a buffer in whole pages.
constexpr size_t kPage = 4096;
// 4097 bytes become 8192, while 4096 and 0 stay as they are.
size_t WholePages(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The answer is found once and kept for the whole process, so the first call needs a current
// context.
bool HasPinnedMemory() {
  static const bool has = [] {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions) return std::strstr(extensions, "GL_AMD_pinned_memory") != nullptr;
    // A core profile context returns null for the single string, and its extensions are then asked
    // for one by one.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
      if (name && std::strcmp(name, "GL_AMD_pinned_memory") == 0) return true;
    }
    return false;
  }();
  return has;
}

// Points the buffer `name` at `bytes` of outside memory.
bool Pin(unsigned name, const void* memory, size_t bytes) {
  // Clears older errors so that the check at the end speaks for these calls alone; the bound ends
  // the loop if errors never stop coming.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, name);
  // The rounded size stays inside the mapping, whose length Build rounded up in the same way.
  glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, GLsizeiptr(WholePages(bytes)), memory, GL_STATIC_DRAW);
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

Normalization NormalizationOf(const MeshModel& m) {
  Normalization n;
  // The longest of the three extents fills the unit cube wherever the mesh
  // lies: a span taken across axes would shrink a mesh far from the origin
  // (a part at x = 500, a scan in survey coordinates) to a dot.
  const double extent = std::max({m.maxX - m.minX, m.maxY - m.minY, m.maxZ - m.minZ});
  n.scale = extent > 0 ? 1.0 / extent : 1.0;
  // With x from 500 to 510 as the longest extent, the scale is 0.1 and the offset -50.5, so x runs
  // from -0.5 to 0.5.
  n.offset[0] = -(((m.maxX - m.minX) * 0.5 + m.minX) * n.scale);
  n.offset[1] = -(((m.maxY - m.minY) * 0.5 + m.minY) * n.scale);
  n.offset[2] = -(((m.maxZ - m.minZ) * 0.5 + m.minZ) * n.scale);
  return n;
}

std::unique_ptr<PreparedMeshArrays> PreparedMeshArrays::Prepare(const MeshModel& model, BufferWish wish) {
  return Prepare(model, wish, NormalizationOf(model));
}

std::unique_ptr<PreparedMeshArrays> PreparedMeshArrays::Prepare(const MeshModel& model, BufferWish wish,
                                                                const Normalization& place) {
  try {
    return Build(model, wish, place);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the view fills its buffers itself, as it would without the arrays
  }
}

std::unique_ptr<PreparedMeshArrays> PreparedMeshArrays::Build(const MeshModel& model, BufferWish wish,
                                                              const Normalization& place) {
  if (model.elementCount <= 0) return nullptr;
  std::unique_ptr<PreparedMeshArrays> arrays(new PreparedMeshArrays);
  arrays->m_normalization = place;
  arrays->m_wish = wish;
  arrays->m_counts = CountMeshBuffers(model);
  if (!wish.outlines) return nullptr;  // the faces draw from the mesh itself
  arrays->m_bytes = WholePages(size_t(arrays->m_counts.outlineIndices) * sizeof(uint16_t));
  // An anonymous mapping starts on a page boundary, as pinning needs. With no outline indices the
  // length is 0, mmap fails and the result is null.
  void* memory = mmap(nullptr, arrays->m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Only a hint: if it is refused, the memory works with ordinary pages.
  madvise(memory, arrays->m_bytes, MADV_HUGEPAGE);
  // Stored before the fill, so the destructor unmaps the memory even if filling throws.
  arrays->m_memory = memory;
  arrays->m_outlines = static_cast<uint16_t*>(memory);
  FillOutlineArray(model, arrays->m_counts, arrays->m_outlines);
  return arrays;
}

PreparedMeshArrays::~PreparedMeshArrays() {
  if (m_memory) munmap(m_memory, m_bytes);
}

bool PreparedMeshArrays::Fits(const Normalization& normalization, BufferWish wish) const {
  const Normalization& n = m_normalization;
  // Exact comparison is meant: the same bounds give the same doubles, and any other place counts
  // as a mismatch.
  return n.scale == normalization.scale && n.offset[0] == normalization.offset[0] &&
         n.offset[1] == normalization.offset[1] && n.offset[2] == normalization.offset[2] &&
         m_wish.normals == wish.normals && m_wish.outlines == wish.outlines;
}

bool PreparedMeshArrays::HandTo(const MeshBufferNames& names) const {
  if (!HasPinnedMemory()) return false;
  return Pin(names.outlines, m_outlines, size_t(m_counts.outlineIndices) * sizeof(uint16_t));
}

void PreparedMeshArrays::TakeBack(const MeshBufferNames& names, BufferWish refilled) const {
  auto copy = [](unsigned name, const void* memory, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), memory, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  };
  // A refilled buffer already has storage of its own, and copying here would overwrite its new
  // contents.
  if (m_outlines && !refilled.outlines) copy(names.outlines, m_outlines, size_t(m_counts.outlineIndices) * sizeof(uint16_t));
  // Draws issued earlier may still be reading the mapping; it may be unmapped only once they have
  // completed.
  glFinish();
}

}  // namespace ketmo
