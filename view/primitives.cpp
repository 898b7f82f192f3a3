// The OpenGL primitives the view draws: the box, the named faces of a pick,
// the highlight, and the faces and outlines from their buffers. Every function
// here works on the current context.
#include <GL/gl.h>

#include "view/ketmo_view.h"

namespace {

// Passes a node to OpenGL at its normalised place: computed in double
// precision, given in single precision.
struct NormalisedVertex {
  double scale;
  const double* offset;
  void operator()(const MeshNode& p) const {
    glVertex3f(float(scale * p.x + offset[0]), float(scale * p.y + offset[1]), float(scale * p.z + offset[2]));
  }
};

// Readers give three or four corners; anything but three is a quadrilateral.
int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

void Color(int32_t index) {
  const PaletteColor& c = kPalette[index];
  glColor3f(c.red, c.green, c.blue);
}

}  // namespace

void CKetmoView::EmitBoundingBox() {
  EmitWireStyle();
  const float x0 = float(m_scale * m_model.minX + m_offset[0]), x1 = float(m_scale * m_model.maxX + m_offset[0]);
  const float y0 = float(m_scale * m_model.minY + m_offset[1]), y1 = float(m_scale * m_model.maxY + m_offset[1]);
  const float z0 = float(m_scale * m_model.minZ + m_offset[2]), z1 = float(m_scale * m_model.maxZ + m_offset[2]);
  for (float z : {z0, z1}) {
    glBegin(GL_LINE_STRIP);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glVertex3f(x0, y0, z);
    glEnd();
  }
  for (float x : {x0, x1}) {
    for (float y : {y0, y1}) {
      glBegin(GL_LINE_STRIP);
      glVertex3f(x, y, z0);
      glVertex3f(x, y, z1);
      glEnd();
    }
  }
}

void CKetmoView::EmitFaces(bool select) { EmitFaceRange(select, 0, m_model.elementCount); }

void CKetmoView::EmitFaceRange(bool select, int32_t from, int32_t to) {
  const NormalisedVertex vertex{m_scale, m_offset};
  const MeshNode* nodes = m_model.nodes;
  // A quadrilateral is split along c0-c2; each half has its own facet normal.
  // Selection needs no normals.
  auto triangle = [&](const MeshElement& element, int a, int b, int c) {
    const MeshNode& p0 = nodes[element.indices[a]];
    const MeshNode& p1 = nodes[element.indices[b]];
    const MeshNode& p2 = nodes[element.indices[c]];
    if (!select) {
      const Vector3 n = FacetNormal(p0, p1, p2);
      glNormal3f(float(n.x), float(n.y), float(n.z));
    }
    vertex(p0);
    vertex(p1);
    vertex(p2);
  };
  // Rendered faces are one run of separate triangles: the same pixels as a
  // begin/end pair per triangle at a fraction of the compile time. Selected
  // faces need a name per element, and a name cannot change inside a run.
  if (!select) glBegin(GL_TRIANGLES);
  for (int32_t e = from; e < to; ++e) {
    const MeshElement& element = m_model.elements[e];
    if (select) {
      glLoadName(GLuint(e));
      glBegin(GL_TRIANGLES);
    }
    triangle(element, 0, 1, 2);
    if (Corners(element) == 4) triangle(element, 0, 2, 3);
    if (select) glEnd();
  }
  if (!select) glEnd();
}

void CKetmoView::EmitWireStyle() {
  Color(m_wireColor);
  glLineWidth(1.0f);
}

void CKetmoView::DrawFaces() {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  if (StillHolds(m_faceStorage)) ketmo::DrawFaceBuffers(BufferNames(), m_drawSource, m_faceBatches);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void CKetmoView::DrawOutlines() {
  Color(m_outlineColor);
  glLineWidth(1.0f);
  if (StillHolds(m_outlineStorage)) ketmo::DrawOutlineBuffer(BufferNames(), m_drawSource, m_outlineBatches);
}

void CKetmoView::EmitHighlight(int32_t element) {
  glColor3f(1.0f, 0.0f, 0.0f);
  glLineWidth(3.0f);
  const MeshElement& e = m_model.elements[element];
  const NormalisedVertex vertex{m_scale, m_offset};
  const int corners = Corners(e);
  glBegin(GL_LINE_STRIP);
  for (int c = 0; c <= corners; ++c) vertex(m_model.nodes[e.indices[c % corners]]);
  glEnd();
}
