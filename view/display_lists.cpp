// What the view draws, built when the mesh, the mode or the settings change:
// the bounding box as a display list, the faces and outlines as vertex buffers
// (filled on all cores), and the names of both in the contexts the view draws
// in. Every function here but ReleaseLists works on the current context.
#include <GL/gl.h>

#include <QOpenGLContext>

#include "view/ketmo_view.h"

ketmo::BufferWish CKetmoView::BufferWishFor(int32_t mode) {
  return {mode >= FacesOneSided && mode <= FacesTwoSidedWire,
          mode == FacesOneSidedWire || mode == FacesTwoSidedWire || mode == Wireframe};
}

void CKetmoView::BuildViewLists() {
  // Arrays filled ahead serve the widget's own context, which holds them for
  // as long as its buffers draw from them.
  const bool ownContext = m_buffers[0] != 0 && context() && QOpenGLContext::currentContext() == context();
  std::unique_ptr<ketmo::PreparedMeshArrays> prepared = ownContext ? std::move(m_preparedArrays) : nullptr;
  if (m_model.elementCount <= 0) {
    DropList(LIST_BOX);
    m_faceBatches.clear();
    m_outlineBatches.clear();
    return;
  }
  ComputeNormalization();
  glNewList(ListName(LIST_BOX), GL_COMPILE);
  EmitBoundingBox();
  glEndList();
  const ketmo::BufferWish wish = BufferWishFor(m_displayMode);
  const ketmo::MeshBufferNames names = BufferNames();
  // Buffers drawing from arrays filled ahead get storage of their own, or new
  // arrays, before those arrays go.
  std::unique_ptr<ketmo::PreparedMeshArrays> released = ownContext ? std::move(m_pinnedArrays) : nullptr;
  if (released) released->TakeBack(names, wish);
  // What the mode does not draw keeps what it held; the outlines keep the wire
  // colour of the time they were built.
  ketmo::MeshBufferCounts counts;
  if (prepared && prepared->Fits(Placement(), wish) && prepared->HandTo(names)) {
    counts = prepared->Counts();  // the read counted this mesh already
    m_pinnedArrays = std::move(prepared);
  } else {
    counts = ketmo::CountMeshBuffers(m_model);
    if (wish.outlines) ketmo::FillOutlineBuffer(m_model, counts, names);
  }
  if (wish.normals) {
    m_faceBatches = counts.outlineBatches;
    m_faceStorage = m_model;
  }
  if (wish.outlines) {
    m_outlineBatches = std::move(counts.outlineBatches);
    m_outlineStorage = m_model;
    m_outlineColor = m_wireColor;
  }
  m_drawSource.model = &m_model;
  m_drawSource.scale = m_scale;
  for (int i = 0; i < 3; ++i) m_drawSource.offset[i] = m_offset[i];
}

bool CKetmoView::StillHolds(const MeshModel& counted) const {
  return m_model.nodes == counted.nodes && m_model.nodeCount == counted.nodeCount &&
         m_model.elements == counted.elements && m_model.elementCount == counted.elementCount;
}

void CKetmoView::BuildPickList() {
  if (m_model.elementCount > 0) ComputeNormalization();
  DropList(LIST_PICK);
}

void CKetmoView::DropList(unsigned list) {
  glNewList(ListName(list), GL_COMPILE);
  glEndList();
}

unsigned CKetmoView::ListName(unsigned list) const {
  if (m_listBase == 0) return list;
  switch (list) {
    case LIST_BOX: return m_listBase;
    case LIST_FACES: return m_listBase + 1;
    case LIST_EDGES: return m_listBase + 2;
    case LIST_PICK: return m_listBase + 3;
    default: return list;
  }
}

ketmo::MeshBufferNames CKetmoView::BufferNames() const {
  // Before the view is shown (and in contexts of their own) fixed names; a
  // compatibility context makes a buffer of any name bound.
  if (m_buffers[0] == 0) return {1, 2, 3};
  return {m_buffers[0], m_buffers[1], m_buffers[2]};
}

void CKetmoView::ReleaseLists() {
  if (m_listBase == 0 || !context()) return;
  makeCurrent();
  glDeleteLists(m_listBase, kListNames);
  ketmo::DeleteBuffers(m_buffers);
  glFinish();  // nothing draws from the arrays filled ahead any more
  doneCurrent();
  m_pinnedArrays.reset();
  m_listBase = 0;
}
