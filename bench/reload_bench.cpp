// Times how soon a view shows a file that another program has rewritten:
// a shell rewrites the file the view follows, and the clock runs from the
// writer's exit to the first frame of the new mesh. Done for the sample pawn
// and a 1M-facet binary STL, beside the time a read of that file takes alone.
// Runs under a (virtual) display; the folder for the generated files is the
// first argument, the sample's path the second.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh/mesh_formats.h"
#include "platform/file_watch.h"
#include "platform/allocator_tuning.h"
#include "torus_mesh.h"
#include "view/ketmo_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The read of the file alone, as the view's background read does it.
double ReadSeconds(const std::string& path) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    MeshModel model;
    const auto start = Clock::now();
    const int result = ketmo::ReadMeshFile(path.c_str(), model);
    times.push_back(Since(start));
    const bool read = result == 0 && model.elementCount > 0;
    FreeMesh(model);
    if (!read) return -1;
  }
  return Median(times);
}

// The writer's exit to the frame of the new mesh, once: -1 when no frame came.
double ReloadLatency(QApplication& app, CKetmoView& view, const std::string& source, const std::string& target) {
  const MeshElement* shown = view.m_model.elements;
  bool painted = false;
  const QMetaObject::Connection frame = QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] {
    if (view.m_model.elements != shown) painted = true;
  });
  QProcess writer;
  writer.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("cat \"$0\" > \"$1\""), QString::fromStdString(source),
                QString::fromStdString(target)});
  writer.waitForFinished(-1);
  const auto written = Clock::now();
  while (!painted && Since(written) < 30) app.processEvents(QEventLoop::AllEvents, 1);
  const double latency = painted ? Since(written) : -1;
  QObject::disconnect(frame);
  return latency;
}

// The median latency of five rewrites, alternating two versions of the mesh
// (each rewrite is a change to show).
double MedianLatency(QApplication& app, CKetmoView& view, const std::string& first, const std::string& second,
                     const std::string& target) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    times.push_back(ReloadLatency(app, view, i % 2 == 0 ? second : first, target));
    QTest::qWait(300);  // the program at rest again
  }
  return Median(times);
}

// A frame of the mesh shown, from the request to the frame on screen: what
// any change of the picture costs.
double FrameSeconds(QApplication& app, CKetmoView& view) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    bool painted = false;
    const QMetaObject::Connection frame = QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { painted = true; });
    const auto start = Clock::now();
    view.update();
    while (!painted && Since(start) < 30) app.processEvents(QEventLoop::AllEvents, 1);
    times.push_back(Since(start));
    QObject::disconnect(frame);
  }
  return Median(times);
}

bool Copy(const std::string& from, const std::string& to) {
  return QProcess::execute(QStringLiteral("cp"), {QString::fromStdString(from), QString::fromStdString(to)}) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  ketmo::StartWithAllocatorSettings(argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string pawn = argc > 2 ? argv[2] : "samples/pawn.wrl";
  const std::string big = folder + "/reload-1m-binary.stl";
  const std::string bigMoved = folder + "/reload-1m-binary-moved.stl";
  {
    MeshModel torus;
    MakeTorus(torus, 1000000);
    bool written = WriteBinaryStl(big, torus);
    for (int32_t i = 0; i < torus.nodeCount; ++i) torus.nodes[i].z += 0.01;
    written = written && WriteBinaryStl(bigMoved, torus);
    FreeMesh(torus);
    if (!written) return 1;
  }
  const std::string pawnFollowed = folder + "/reload-pawn.wrl";
  const std::string pawnOther = folder + "/reload-pawn-other.wrl";
  const std::string bigFollowed = folder + "/reload-followed.stl";
  if (!Copy(pawn, pawnFollowed) || !Copy(pawn, pawnOther) || !Copy(big, bigFollowed)) return 1;

  QApplication app(argc, argv);
  CKetmoView view;
  view.resize(800, 600);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return 1;

  std::printf("Reload of a followed file: a shell rewrites it, to the first frame of the new mesh (median of 5)\n");
  if (!view.LoadMeshFile(pawnFollowed)) return 1;
  QTest::qWait(300);
  const double pawnLatency = MedianLatency(app, view, pawn, pawnOther, pawnFollowed);
  std::printf("  pawn (%d elements)         %.3f s   target <= 0.400 s   ratio %.2f\n", view.m_model.elementCount,
              pawnLatency, pawnLatency / 0.4);

  // Opening the same file in the view, to its first frame, for comparison.
  bool opened = false;
  QMetaObject::Connection openFrame = QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { opened = true; });
  const auto openStart = Clock::now();
  if (!view.LoadMeshFile(bigFollowed)) return 1;
  while (!opened && Since(openStart) < 30) app.processEvents(QEventLoop::AllEvents, 1);
  const double open = Since(openStart);
  QObject::disconnect(openFrame);
  QTest::qWait(300);
  const double bigLatency = MedianLatency(app, view, big, bigMoved, bigFollowed);
  const double read = ReadSeconds(big);
  if (read < 0) return 1;
  std::printf("  1M binary STL              %.3f s   read alone %.3f s   target <= read + 0.400 = %.3f s   ratio %.2f\n",
              bigLatency, read, read + 0.4, bigLatency / (read + 0.4));
  const double frame = FrameSeconds(app, view);
  std::printf("  opening it (Open to the first frame) %.3f s   reload / (open + 0.400) %.2f\n", open,
              bigLatency / (open + 0.4));
  std::printf("  over the read              %.3f s   (the settle time %d ms, one frame of the mesh %.3f s)\n",
              bigLatency - read, ketmo::FileWatch::SettleMilliseconds(), frame);
  return pawnLatency > 0 && bigLatency > 0 ? 0 : 1;
}
