// Times the path from a read mesh to its first picture, frames in several
// modes, and the floors: one list compiled from ready arrays, and one vertex
// buffer drawn with the same lighting. Runs under a (virtual) display.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "torus_mesh.h"
#include "view/ketmo_view.h"

namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median3(const std::function<double()>& run) {
  std::vector<double> t = {run(), run(), run()};
  std::sort(t.begin(), t.end());
  return t[1];
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const double baseline = PeakMiB();
  CKetmoView view;
  view.resize(800, 600);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return 1;

  MeshModel model;
  MakeTorus(model, 1000000);
  const int32_t elements = model.elementCount;
  view.makeCurrent();
  const int w = view.ViewWidth(), h = view.ViewHeight();
  // Hand the mesh over without the widget's own build, so each step is timed alone.
  view.m_model = model;
  model = MeshModel{};
  ComputeBounds(view.m_model);
  const double pick = Seconds([&] { view.BuildPickList(); glFinish(); });
  const double lists = Seconds([&] { view.InitRenderState(); view.BuildViewLists(); glFinish(); });
  auto frame = [&] {
    return Seconds([&] {
      view.SetViewport(w, h);
      view.DrawScene();
      glFinish();
    });
  };
  const double first = frame();
  const double mode1 = Median3(frame);
  const double peak = PeakMiB();
  view.m_dragMode = DragRotate;
  const double dragging = Median3(frame);
  view.m_dragMode = DragNone;
  view.m_displayMode = Wireframe;
  view.BuildViewLists();
  const double mode4 = Median3(frame);

  // Floors: the same triangles from ready arrays.
  std::vector<float> positions, normals;
  for (int32_t e = 0; e < view.m_model.elementCount; ++e) {
    const MeshElement& el = view.m_model.elements[e];
    const Vector3 n = FacetNormal(view.m_model.nodes[el.indices[0]], view.m_model.nodes[el.indices[1]],
                                  view.m_model.nodes[el.indices[2]]);
    for (int k = 0; k < 3; ++k) {
      const MeshNode& p = view.m_model.nodes[el.indices[k]];
      positions.insert(positions.end(), {float(view.m_scale * p.x + view.m_offset[0]),
                                         float(view.m_scale * p.y + view.m_offset[1]),
                                         float(view.m_scale * p.z + view.m_offset[2])});
      normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
    }
  }
  const GLsizei vertices = GLsizei(positions.size() / 3);
  const double listFloor = Seconds([&] {
    glNewList(200, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEndList();
    glFinish();
  });
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * 4), positions.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(normals.size() * 4), normals.data(), GL_STATIC_DRAW);
  auto vboFrame = [&] {
    return Seconds([&] {
      view.SetViewport(w, h);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_NORMAL_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      glDrawArrays(GL_TRIANGLES, 0, vertices);
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glDisable(GL_LIGHTING);
      glFinish();
    });
  };
  const double frameFloor = Median3(vboFrame);
  view.doneCurrent();

  std::printf("\n## The view, %d-facet torus at %d x %d (Mesa llvmpipe)\n\n", elements, w, h);
  std::printf("| step | seconds | against |\n|---|---|---|\n");
  std::printf("| BuildPickList | %.3f | |\n", pick);
  std::printf("| InitRenderState + BuildViewLists (mode 1) | %.3f | %.2fx list floor |\n", lists, lists / listFloor);
  std::printf("| first frame | %.3f | |\n", first);
  std::printf("| path after reading (pick list, lists, first frame) | %.3f | %.2fx (list floor + frame floor) |\n",
              pick + lists + first, (pick + lists + first) / (listFloor + frameFloor));
  std::printf("| frame, mode 1 | %.3f | %.2fx frame floor |\n", mode1, mode1 / frameFloor);
  std::printf("| frame, mode 4 | %.3f | |\n", mode4);
  std::printf("| frame while dragging (box only) | %.4f | %.1f%% of a mode-1 frame |\n", dragging,
              100 * dragging / mode1);
  std::printf("| floor: one list from ready arrays | %.3f | |\n", listFloor);
  std::printf("| floor: one vertex buffer, same lighting | %.3f | |\n", frameFloor);
  std::printf("\nPeak memory with the mesh and the mode-1 lists built: %.0f MiB (%.0f MiB above the start).\n", peak,
              peak - baseline);
  return 0;
}
