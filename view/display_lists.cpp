// What the view draws, built when the mesh, the mode or the settings change:
// the bounding box as a display list, the faces and outlines as vertex buffers
// (filled on all cores), and the names of both in the contexts the view draws
// in. Every function here but ReleaseLists works on the current context.
#include <GL/gl.h>

#include "view/ketmo_view.h"

void CKetmoView::BuildViewLists() {
  if (m_model.elementCount <= 0) {
    DropList(LIST_BOX);
    m_faceVertices = m_outlineIndices = 0;
    return;
  }
  ComputeNormalization();
  glNewList(ListName(LIST_BOX), GL_COMPILE);
  EmitBoundingBox();
  glEndList();
  const bool faces = m_displayMode >= FacesOneSided && m_displayMode <= FacesTwoSidedWire;
  const bool edges =
      m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire || m_displayMode == Wireframe;
  // What the mode does not draw keeps what it held; the outlines keep the wire
  // colour of the time they were built.
  const ketmo::MeshBufferCounts counts = ketmo::CountMeshBuffers(m_model);
  ketmo::FillFaceBuffers(m_model, m_scale, m_offset, BufferNames(), faces);
  if (faces) m_faceVertices = counts.faceVertices;
  if (edges) {
    ketmo::FillOutlineBuffer(m_model, BufferNames());
    m_outlineIndices = counts.outlineIndices;
    m_outlineColor = m_wireColor;
  }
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
  doneCurrent();
  m_listBase = 0;
}
