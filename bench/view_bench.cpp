// Times the path from "Open" to the first picture of a 1M-facet binary STL
// (read, pick list, view lists, first frame), frames in several modes, the
// pick list and one pick, and the floors: one list compiled from ready arrays,
// and one vertex buffer drawn with the same lighting. Runs under a (virtual)
// display; the folder for the generated file is the first argument. Then the
// mesh check overlay, orienting and its undo and redo, on the torus as made
// and on the torus with its elements shuffled.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_check.h"
#include "mesh/stl_reader.h"
#include "platform/allocator_tuning.h"
#include "torus_mesh.h"
#include "view/ketmo_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return Since(start);
}

double Median3(const std::function<double()>& run) {
  std::vector<double> t = {run(), run(), run()};
  std::sort(t.begin(), t.end());
  return t[1];
}

// The mesh check on a mesh with every 997th element flipped (about 3000
// inconsistent edges to draw): switched on, and the orientation that mends it
// with its undo and redo, each timed as the user meets it, the frame that
// follows included.
struct CheckFigures {
  double countsShown = 0;    // the click to the counts shown (the search then runs on)
  double crossingShown = 0;  // the click to the search's result shown
  double orient = 0, undo = 0, redo = 0;
  // Parts of those: the check without the search on the window thread, the
  // switch off right after the switch on (the search stopped and waited
  // for), and the walk that finds the elements to flip.
  double checkAlone = 0, stop = 0, walk = 0;
  std::string summary, oriented;
};

void FlipEvery997th(MeshModel& model) {
  for (int32_t e = 996; e < model.elementCount; e += 997) FlipCorners(model.elements[e]);
}

void FinishFrame(CKetmoView& view) {
  view.makeCurrent();
  glFinish();
}

void SwitchCheckOn(CKetmoView& view, CheckFigures& figures) {
  MeshCheckResult result;
  MeshCheckOptions options;
  options.crossingElements = false;
  figures.checkAlone = Seconds([&] { CheckMesh(view.m_model, result, options); });
  view.OnMeshCheck();
  figures.stop = Seconds([&] { view.OnMeshCheck(); });
  const auto click = Clock::now();
  view.OnMeshCheck();
  FinishFrame(view);
  figures.countsShown = Since(click);
  view.WaitForMeshCheck();
  FinishFrame(view);
  figures.crossingShown = Since(click);
  figures.summary = view.CheckSummary();
}

// Orienting once the search has shown its result; the undo and the redo each
// right after the step before, while the search for its mesh runs.
void OrientUndoRedo(CKetmoView& view, CheckFigures& figures) {
  std::vector<int32_t> flips;
  figures.walk = Seconds([&] { ElementsToOrient(view.m_model, flips); });
  figures.orient = Seconds([&] { view.OnOrientElements(); FinishFrame(view); });
  figures.undo = Seconds([&] { view.UndoEdit(); FinishFrame(view); });
  figures.redo = Seconds([&] { view.RedoEdit(); FinishFrame(view); });
  view.WaitForMeshCheck();
  figures.oriented = view.CheckSummary();
}

// As bench/check_bench.cpp shuffles: the same order on every run.
void ShuffleElements(MeshModel& model) {
  std::mt19937_64 random(20240611);
  std::shuffle(model.elements, model.elements + model.elementCount, random);
}

void PrintCheckRows(const char* mesh, const CheckFigures& f) {
  std::printf("| %s: mesh check switched on, click to counts shown (%s) | %.3f | target 0.3 |\n", mesh,
              f.summary.c_str(), f.countsShown);
  std::printf("| %s: mesh check switched on, click to the crossing elements shown (worker) | %.3f | |\n", mesh,
              f.crossingShown);
  std::printf("| %s: orienting the elements (flips, lists rebuilt, check again; then %s) | %.3f | target 0.5 |\n",
              mesh, f.oriented.c_str(), f.orient);
  std::printf("| %s: undo of the orientation, right after it | %.3f | target 0.3 |\n", mesh, f.undo);
  std::printf("| %s: redo of the orientation, right after the undo | %.3f | target 0.3 |\n", mesh, f.redo);
  std::printf("| %s: parts: check without the search / check switched off while the search runs / "
              "ElementsToOrient | %.3f / %.3f / %.3f | |\n",
              mesh, f.checkAlone, f.stop, f.walk);
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program starts (this restarts the bench once with the settings).
  ketmo::StartWithAllocatorSettings(argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string path = folder + "/view-1m-binary.stl";
  {
    MeshModel torus;
    MakeTorus(torus, 1000000);
    const bool written = WriteBinaryStl(path, torus);
    FreeMesh(torus);
    if (!written) return 1;
  }

  // From here on as the program runs: application, window, read, first picture.
  const auto programStart = Clock::now();
  QApplication app(argc, argv);
  const double baseline = PeakMiB();
  CKetmoView view;
  view.resize(800, 600);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return 1;

  MeshModel model;
  const double read = Seconds([&] { ReadStl(path.c_str(), model); });
  if (model.elementCount <= 0) return 1;
  const int32_t elements = model.elementCount;
  view.makeCurrent();
  const int w = view.ViewWidth(), h = view.ViewHeight();
  // Hand the mesh over without the widget's own build, so each step is timed alone.
  view.m_model = model;
  model = MeshModel{};
  ComputeBounds(view.m_model);
  const double pick = Seconds([&] { view.BuildPickList(); glFinish(); });
  auto buildLists = [&] { return Seconds([&] { view.InitRenderState(); view.BuildViewLists(); glFinish(); }); };
  const double firstLists = buildLists();
  auto frame = [&] {
    return Seconds([&] {
      view.SetViewport(w, h);
      view.DrawScene();
      glFinish();
    });
  };
  const double first = frame();
  const double toFirstPicture = Since(programStart);
  frame();
  const double peak = PeakMiB();
  view.m_dragMode = DragRotate;
  const double dragging = Median3(frame);
  view.m_dragMode = DragNone;
  view.m_displayMode = FacesOneSided;
  view.BuildViewLists();
  const double mode0 = Median3(frame);
  view.m_displayMode = Wireframe;
  view.BuildViewLists();
  const double mode4 = Median3(frame);
  // Editing: switching a mode on, one pick on the mesh, the same pick with
  // its confirm step (one candidate: the flip and the rebuild of the lists).
  view.m_displayMode = FacesOneSidedWire;
  view.BuildViewLists();
  const double editModeOn = Seconds([&] { view.OnElementFlip(); });
  // Zoomed in on the tube (panned to the middle) so that fewer elements than
  // the selection buffer holds lie under the pixel.
  view.m_zoom = 400;
  view.m_translate[0] = -0.375;
  view.SetViewport(w, h);
  const int pickX = w / 2, pickY = h / 2;
  size_t candidates = 0;
  bool overflow = false;
  const double onePick = Median3([&] {
    return Seconds([&] {
      const CKetmoView::SelectionHits hits = view.PickElements(pickX, pickY);
      candidates = hits.elements.size();
      overflow = hits.overflow;
    });
  });
  const double pickAndConfirm = Seconds([&] {
    const CKetmoView::SelectionHits hits = view.PickElements(pickX, pickY);
    const uint32_t first = hits.elements.empty() ? 0 : hits.elements[0];
    view.ConfirmPicked(hits.elements.empty() ? 0 : 1, &first);
    view.makeCurrent();
    glFinish();
  });
  const double peakWithPick = PeakMiB();
  view.ResetView();
  view.SetViewport(w, h);
  // Copy: the scene drawn once more in a context of its own.
  const double copy = Seconds([&] { view.RenderToBitmap(w, h); });
  view.makeCurrent();
  const double listsAndFrame = Seconds([&] {
    view.InitRenderState();
    view.BuildViewLists();
    view.SetViewport(w, h);
    view.DrawScene();
    glFinish();
  });

  // Floors: the same triangles from ready arrays.
  std::vector<float> positions, normals;
  const MeshModel& m = view.m_model;
  for (int32_t e = 0; e < m.elementCount; ++e) {
    const MeshElement& el = m.elements[e];
    const Vector3 n = FacetNormal(m.nodes[el.indices[0]], m.nodes[el.indices[1]], m.nodes[el.indices[2]]);
    for (int k = 0; k < 3; ++k) {
      const MeshNode& p = m.nodes[el.indices[k]];
      positions.insert(positions.end(), {float(view.m_scale * p.x + view.m_offset[0]),
                                         float(view.m_scale * p.y + view.m_offset[1]),
                                         float(view.m_scale * p.z + view.m_offset[2])});
      normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
    }
  }
  const GLsizei vertices = GLsizei(positions.size() / 3);
  auto compileFloor = [&] {
    return Seconds([&] {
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
  };
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * 4), positions.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(normals.size() * 4), normals.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);  // the list floor reads client arrays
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
  // Each figure and its floor are taken in turn, three times, and the medians
  // compared, so that a slow spell of the machine falls on both alike.
  view.m_displayMode = FacesOneSidedWire;
  std::vector<double> listRuns, floorRuns, frameRuns, frameFloorRuns;
  for (int round = 0; round < 3; ++round) {
    floorRuns.push_back(compileFloor());
    listRuns.push_back(buildLists());
    frameFloorRuns.push_back(vboFrame());
    frameRuns.push_back(frame());
  }
  auto median = [](std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  };
  const double listFloor = median(floorRuns), lists = median(listRuns);
  const double frameFloor = median(frameFloorRuns), mode1 = median(frameRuns);

  // The mesh check on the torus as read (its elements in the order they were
  // made, neighbours close in the list), with frames with and without the
  // overlay taken in turn between switching it on and orienting.
  FlipEvery997th(view.m_model);
  view.BuildViewLists();
  CheckFigures tidy;
  SwitchCheckOn(view, tidy);
  std::vector<double> withOverlay, withoutOverlay;
  for (int round = 0; round < 3; ++round) {
    withOverlay.push_back(frame());
    view.OnMeshCheck();  // off
    view.makeCurrent();
    withoutOverlay.push_back(frame());
    view.OnMeshCheck();  // on again
    view.WaitForMeshCheck();
    view.makeCurrent();
  }
  const double overlayFrame = median(withOverlay), plainFrame = median(withoutOverlay);
  OrientUndoRedo(view, tidy);
  view.OnMeshCheck();  // off

  // The same on the torus with its elements in random order, as a file
  // written by another program may hold them.
  CheckFigures shuffled;
  {
    MeshModel torus;
    MakeTorus(torus, 1000000);
    ShuffleElements(torus);
    const bool written = WriteBinaryStl(path, torus);
    FreeMesh(torus);
    if (!written || ReadStl(path.c_str(), torus) != 0) return 1;
    FlipEvery997th(torus);
    view.SetMesh(torus);
    FinishFrame(view);
  }
  SwitchCheckOn(view, shuffled);
  OrientUndoRedo(view, shuffled);
  view.doneCurrent();
  std::remove(path.c_str());

  const double path_ = pick + firstLists + first;
  std::printf("\n## The view, %d-facet binary STL (torus) at %d x %d (Mesa llvmpipe)\n\n", elements, w, h);
  std::printf("| step | seconds | against |\n|---|---|---|\n");
  std::printf("| ReadStl | %.3f | |\n", read);
  std::printf("| BuildPickList (normalisation; no named faces) | %.3f | |\n", pick);
  std::printf("| InitRenderState + BuildViewLists (mode 1), first build | %.3f | |\n", firstLists);
  std::printf("| InitRenderState + BuildViewLists (mode 1), median of 3 | %.3f | %.2fx list floor |\n", lists,
              lists / listFloor);
  std::printf("| first frame | %.3f | |\n", first);
  std::printf("| path after reading (pick list, lists, first frame) | %.3f | %.2fx (list floor + frame floor) |\n",
              path_, path_ / (listFloor + frameFloor));
  std::printf("| program start to first picture (application, window, read, path) | %.3f | |\n", toFirstPicture);
  std::printf("| frame, mode 1 (median of 3) | %.3f | %.2fx frame floor |\n", mode1, mode1 / frameFloor);
  std::printf("| frame, mode 0 (faces only) | %.3f | %.2fx frame floor |\n", mode0, mode0 / frameFloor);
  std::printf("| frame, mode 4 (outlines only) | %.3f | |\n", mode4);
  std::printf("| frame while dragging (box only) | %.4f | %.1f%% of a mode-1 frame |\n", dragging,
              100 * dragging / mode1);
  std::printf("| switching flip mode on | %.4f | target 0.1 |\n", editModeOn);
  std::printf("| one pick on the mesh, zoom 400 (%zu candidates%s; median of 3) | %.3f | target 0.2 |\n", candidates,
              overflow ? ", overflow" : "", onePick);
  std::printf("| one pick with its confirm step (one candidate flipped, lists rebuilt) | %.3f | target 0.2 |\n",
              pickAndConfirm);
  std::printf("| Copy (off-screen context, lists, frame, read back) | %.3f | %.2fx (lists + frame) %.3f; target 2x |\n",
              copy, copy / listsAndFrame, listsAndFrame);
  std::printf("| floor: one list from ready arrays (median of 3) | %.3f | |\n", listFloor);
  std::printf("| floor: one vertex buffer, same lighting (median of 3) | %.3f | |\n", frameFloor);
  PrintCheckRows("tidy", tidy);
  std::printf("| tidy: frame with the overlay / without it (medians of 3, taken in turn) | %.3f / %.3f | %.2fx; target 1.2x |\n",
              overlayFrame, plainFrame, overlayFrame / plainFrame);
  PrintCheckRows("shuffled", shuffled);
  std::printf("\nPeak memory with the mesh shown in mode 1: %.0f MiB (%.0f MiB above the application's start); "
              "with flip mode on and a pick done: %.0f MiB (%.2fx; target 1.10x).\n",
              peak, peak - baseline, peakWithPick, peakWithPick / peak);
  return 0;
}
