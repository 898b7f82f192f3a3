// Repeated work does not grow: a large mesh opened and its work area closed,
// fifty times in one process, leaves the resident memory where the first
// open left it.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app_fixture.h"
#include "res/commands.h"
#include "torus_mesh.h"

namespace {

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

TEST_F(AppTest, OpeningAndClosingALargeMeshFiftyTimesKeepsTheResidentMemory) {
  const char* facetsText = std::getenv("KETMO_SOAK_FACETS");
  const int64_t facets = facetsText && *facetsText ? std::atoll(facetsText) : 1000000;
  const std::string path = folder.File("torus.stl");
  MeshModel torus;
  MakeTorus(torus, facets);
  ASSERT_TRUE(WriteBinaryStl(path, torus));
  const int32_t elements = torus.elementCount;
  FreeMesh(torus);

  CMainFrame* frame = Start();
  std::vector<long> resident;
  for (int round = 0; round < 50; ++round) {
    if (!frame->ActiveChild()) frame->RunCommand(ID_FILE_NEW);
    Open(path);
    ASSERT_EQ(ActiveView()->m_model.elementCount, elements) << "round " << round;
    ActiveView()->grabFramebuffer();  // drawn at least once, lists and all
    Settle();
    resident.push_back(StatusKb("VmRSS"));
    frame->RunCommand(ID_FILE_CLOSE);
    Settle();
    ASSERT_TRUE(frame->Children().empty());
  }
  std::printf("resident memory after opening %d facets (kB), by round:", elements);
  for (size_t i = 0; i < resident.size(); ++i) {
    if (i < 5 || (i + 1) % 10 == 0) std::printf(" %zu: %ld", i + 1, resident[i]);
  }
  std::printf("; peak %ld kB\n", StatusKb("VmHWM"));
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_LE(resident.back(), resident.front() * 11 / 10) << "the resident memory grew";
  EXPECT_GE(resident.back(), resident.front() * 9 / 10);
}
