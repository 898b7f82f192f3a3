// The view's display lists: which are built when, their names in a shared
// context, and building a large mesh's lists on both cores. Every function
// here but ReleaseLists works on the current context.
#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "view/ketmo_view.h"

namespace {

// Above this many elements the lists are compiled on both cores.
constexpr int32_t kParallelListElements = 100000;

// Compiling an element's face takes about this many times as long as its outline.
constexpr double kFaceToOutlineWork = 1.3;

}  // namespace

void CKetmoView::BuildViewLists() {
  if (m_model.elementCount <= 0) {
    for (unsigned list : {LIST_BOX, LIST_FACES, LIST_EDGES}) DropList(list);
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
  if (faces) DropList(LIST_FACES);
  if (edges) DropList(LIST_EDGES);
  if (m_model.elementCount > kParallelListElements) {
    // This thread takes the first half of the work, faces first; the other
    // thread the rest.
    const double n = m_model.elementCount;
    const double half = ((faces ? kFaceToOutlineWork * n : 0) + (edges ? n : 0)) / 2;
    std::vector<ListSplit> splits;
    if (faces) splits.push_back({LIST_FACES, int32_t(std::min(n, half / kFaceToOutlineWork))});
    if (edges) splits.push_back({LIST_EDGES, int32_t(faces ? std::max(0.0, half - kFaceToOutlineWork * n) : half)});
    if (CompileOnBothCores(splits)) return;
  }
  if (faces) CompileList(LIST_FACES, [this] { EmitFaceRange(false, 0, m_model.elementCount); });
  if (edges) CompileList(LIST_EDGES, [this] { EmitOutlineRange(0, m_model.elementCount); });
}

void CKetmoView::BuildPickList() {
  if (m_model.elementCount > 0) ComputeNormalization();
  DropList(LIST_PICK);
}

void CKetmoView::CompileList(unsigned list, const std::function<void()>& content) {
  glNewList(ListName(list), GL_COMPILE);
  if (list == LIST_FACES) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
  }
  if (list == LIST_EDGES) EmitWireStyle();
  content();
  if (list == LIST_FACES) glDisable(GL_POLYGON_OFFSET_FILL);
  glEndList();
}

void CKetmoView::EmitListPart(unsigned list, int32_t from, int32_t to) {
  if (list == LIST_EDGES) {
    EmitOutlineRange(from, to);
  } else {
    EmitFaceRange(list == LIST_PICK, from, to);
  }
}

bool CKetmoView::CompileOnBothCores(const std::vector<ListSplit>& splits) {
  // Compiling a list is bound to one core. Each list is cut by element range
  // into two parts, compiled at the same time here and on the other thread in
  // a context sharing this one's lists; the list then calls its two parts in
  // element order, which draws the same pixels and gives the same names.
  if (m_listBase == 0) return false;
  auto compileParts = [this, &splits](int part) {
    for (const ListSplit& split : splits) {
      glNewList(PartName(split.list, part), GL_COMPILE);
      EmitListPart(split.list, part == 0 ? 0 : split.cut, part == 0 ? split.cut : m_model.elementCount);
      glEndList();
    }
  };
  if (!m_listCompiler.Start([&] { compileParts(1); })) return false;
  compileParts(0);
  if (!m_listCompiler.Wait()) compileParts(1);
  for (const ListSplit& split : splits) {
    CompileList(split.list, [&] {
      glCallList(PartName(split.list, 0));
      glCallList(PartName(split.list, 1));
    });
  }
  return true;
}

void CKetmoView::DropList(unsigned list) {
  glNewList(ListName(list), GL_COMPILE);
  glEndList();
  if (m_listBase == 0 || list == LIST_BOX) return;
  for (int part : {0, 1}) {
    glNewList(PartName(list, part), GL_COMPILE);
    glEndList();
  }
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

unsigned CKetmoView::PartName(unsigned list, int part) const {
  // After the four lists come two parts each of LIST_FACES, LIST_EDGES and LIST_PICK.
  const unsigned index = ListName(list) - m_listBase;  // 1, 2 or 3
  return m_listBase + 4 + (index - 1) * 2 + unsigned(part);
}

void CKetmoView::ReleaseLists() {
  if (m_listBase == 0 || !context()) return;
  m_listCompiler.Wait();
  makeCurrent();
  glDeleteLists(m_listBase, kListNames);
  doneCurrent();
  m_listBase = 0;
}
