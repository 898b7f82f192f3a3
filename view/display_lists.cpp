// The view's display lists: which are built when, their names in a shared
// context, and building a large mesh's lists on both cores. Every function
// here but ReleaseLists works on the current context.
#include <GL/gl.h>

#include "view/ketmo_view.h"

namespace {

// Above this many elements the lists are compiled on both cores.
constexpr int32_t kParallelListElements = 100000;

}  // namespace

void CKetmoView::BuildViewLists() {
  if (m_model.elementCount <= 0) {
    for (unsigned list : {LIST_BOX, LIST_FACES, LIST_EDGES}) {
      glNewList(ListName(list), GL_COMPILE);
      glEndList();
    }
    return;
  }
  ComputeNormalization();
  glNewList(ListName(LIST_BOX), GL_COMPILE);
  EmitBoundingBox();
  glEndList();
  const bool faces = m_displayMode >= FacesOneSided && m_displayMode <= FacesTwoSidedWire;
  const bool edges =
      m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire || m_displayMode == Wireframe;
  // A list's old content is dropped before the new one is compiled, so that a
  // large mesh's lists are never held twice.
  for (unsigned list : {LIST_FACES, LIST_EDGES}) {
    if (list == LIST_FACES ? !faces : !edges) continue;
    glNewList(ListName(list), GL_COMPILE);
    glEndList();
  }
  auto compileEdges = [this] {
    glNewList(ListName(LIST_EDGES), GL_COMPILE);
    EmitEdges();
    glEndList();
  };
  // Compiling a list is bound to one core; with both lists of a large mesh to
  // build, the outlines are compiled on the other core meanwhile.
  const bool edgesElsewhere =
      faces && edges && m_model.elementCount > kParallelListElements && m_listCompiler.Start(compileEdges);
  if (faces) {
    glNewList(ListName(LIST_FACES), GL_COMPILE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    EmitFaces(false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEndList();
  }
  if (edgesElsewhere ? !m_listCompiler.Wait() : edges) compileEdges();
}

void CKetmoView::BuildPickList() {
  if (m_model.elementCount > 0) ComputeNormalization();
  // The named faces take longer to compile than everything the picture needs,
  // and only a pick reads them. Outside the edit modes they are compiled when
  // a pick first asks for them; until then the list is empty, so an old mesh's
  // names do not stay in memory.
  m_pickListPending = true;
  if (m_editMode != EditNone) {
    EnsurePickList();
    return;
  }
  glNewList(ListName(LIST_PICK), GL_COMPILE);
  glEndList();
}

void CKetmoView::EnsurePickList() {
  if (!m_pickListPending) return;
  m_pickListPending = false;
  glNewList(ListName(LIST_PICK), GL_COMPILE);
  if (m_model.elementCount > 0) {
    ComputeNormalization();
    EmitFaces(true);
  }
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

void CKetmoView::ReleaseLists() {
  if (m_listBase == 0 || !context()) return;
  m_listCompiler.Wait();
  makeCurrent();
  glDeleteLists(m_listBase, 4);
  doneCurrent();
  m_listBase = 0;
}
