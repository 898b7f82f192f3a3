// The mesh check in the view: the toggle, the defects' edges drawn over the
// mesh, and the summary in the message pane. The check runs on the window
// thread but for its search for crossing elements, which takes longer than
// the rest together and runs on a worker. The drawing works on the current
// context.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <new>

#include "mesh/mesh_check.h"
#include "platform/status_bar.h"
#include "res/strings.h"
#include "view/ketmo_view.h"
#include "view/mesh_reload.h"

namespace {

// Palette entries of the open, non-manifold and inconsistent edges: red,
// purple and yellow.
constexpr int32_t kCheckColors[3] = {1, 2, 3};
// The crossing elements' edges in orange, a colour of their own: none of the
// palette's, whose light blue is the wireframe's default.
constexpr PaletteColor kCrossingColor = {1.0f, 0.5f, 0.0f};
constexpr float kCheckLineWidth = 2.0f;

// The endpoints of each side's edge, normalised as the faces' positions are
// (computed in double precision, stored in single), so that a line lies
// exactly on the outline it marks.
void LayOut(const MeshModel& model, const ketmo::Normalization& n, const std::vector<MeshSide>& sides,
            std::vector<float>& lines) {
  lines.resize(sides.size() * 6);
  float* point = lines.data();
  for (const MeshSide& side : sides) {
    const MeshElement& element = model.elements[side.element];
    const int corners = element.cornerCount == 3 ? 3 : 4;
    for (const int corner : {side.corner, (side.corner + 1) % corners}) {
      const MeshNode& node = model.nodes[element.indices[corner]];
      *point++ = float(n.scale * node.x + n.offset[0]);
      *point++ = float(n.scale * node.y + n.offset[1]);
      *point++ = float(n.scale * node.z + n.offset[2]);
    }
  }
}

// Every side of each of the elements.
std::vector<MeshSide> SidesOf(const MeshModel& model, const std::vector<int32_t>& elements) {
  std::vector<MeshSide> sides;
  for (const int32_t e : elements) {
    for (int32_t corner = 0; corner < model.elements[e].cornerCount; ++corner) sides.push_back({e, corner});
  }
  return sides;
}

}  // namespace

void CKetmoView::OnMeshCheck() {
  if (m_showCheck) {
    StopCrossingSearch();
    m_showCheck = false;
    m_checkCounts = CheckCounts{};
    for (std::vector<float>& lines : m_checkLines) std::vector<float>().swap(lines);
  } else {
    m_showCheck = RunMeshCheck();
  }
  ShowIdleText();
  update();  // only the lines over the mesh change: its buffers stay as they are
  NotifyStateChanged();
}

CommandState CKetmoView::MeshCheckState() const { return {m_model.elementCount > 0, m_showCheck}; }

bool CKetmoView::RunMeshCheck() {
  StopCrossingSearch();
  m_checkCounts = CheckCounts{};
  MeshCheckResult result;
  MeshCheckOptions options;
  options.crossingElements = false;  // searched for on the worker, below
  bool checked = CheckMesh(m_model, result, options) == 0;
  if (checked) {
    try {
      const ketmo::Normalization n = Placement();
      LayOut(m_model, n, result.openSides, m_checkLines[0]);
      LayOut(m_model, n, result.nonManifoldSides, m_checkLines[1]);
      LayOut(m_model, n, result.inconsistentSides, m_checkLines[2]);
      std::vector<float>().swap(m_checkLines[3]);
      // A mesh without elements has nothing to search.
      const bool searched = m_model.elementCount <= 0;
      m_checkCounts = {result.openEdges,          result.nonManifoldEdges,  result.inconsistentEdges,
                       result.degenerateElements, result.duplicateElements, 0,
                       true,                      searched};
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      checked = false;
    }
  }
  if (!checked) {
    for (std::vector<float>& lines : m_checkLines) std::vector<float>().swap(lines);
    return false;
  }
  ResumeCrossingSearch();
  return true;
}

void CKetmoView::StopCrossingSearch() { m_crossingSearch.Stop(); }

// Only a check under way leaves the crossing elements unsearched: the
// toggle switched off, or a failed check, leaves the counts reset.
void CKetmoView::ResumeCrossingSearch() {
  if (m_checkCounts.crossingSearched || m_crossingSearch.Running()) return;
  m_crossingSearch.Start(m_model, MeshCheckOptions{}.crossingPairBudget, this, [this] { ShowCrossingElements(); });
}

void CKetmoView::ShowCrossingElements() {
  bool shown = m_crossingSearch.Outcome() == 0;
  if (shown) {
    const CrossingResult& crossing = m_crossingSearch.Result();
    try {
      LayOut(m_model, Placement(), SidesOf(m_model, crossing.elements), m_checkLines[3]);
      m_checkCounts.crossing = crossing.count;
      m_checkCounts.crossingComplete = crossing.complete;
      m_checkCounts.crossingSearched = true;
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      shown = false;
    }
  }
  if (!shown) {
    // As when the check itself runs out of memory: the check goes off.
    m_showCheck = false;
    m_checkCounts = CheckCounts{};
    for (std::vector<float>& lines : m_checkLines) std::vector<float>().swap(lines);
    NotifyStateChanged();
  }
  ShowIdleText();
  update();
}

void CKetmoView::WaitForMeshCheck() { m_crossingSearch.Wait(); }

void CKetmoView::FollowMeshChange() {
  if (!m_showCheck) return;
  if (!RunMeshCheck()) m_showCheck = false;
  ShowIdleText();
}

std::string CKetmoView::CheckSummary() const {
  const CheckCounts& c = m_checkCounts;
  char text[256];
  if (!c.crossingSearched) {
    std::snprintf(text, sizeof text, ketmo::text::kCheckSearchingFormat, static_cast<long long>(c.openEdges),
                  static_cast<long long>(c.nonManifoldEdges), static_cast<long long>(c.inconsistentEdges),
                  static_cast<long long>(c.degenerate), static_cast<long long>(c.duplicates));
    return text;
  }
  if (c.openEdges == 0 && c.nonManifoldEdges == 0 && c.inconsistentEdges == 0 && c.degenerate == 0 &&
      c.duplicates == 0 && c.crossing == 0) {
    return ketmo::text::kCheckSound;
  }
  std::snprintf(text, sizeof text, ketmo::text::kCheckSummaryFormat, static_cast<long long>(c.openEdges),
                static_cast<long long>(c.nonManifoldEdges), static_cast<long long>(c.inconsistentEdges),
                static_cast<long long>(c.degenerate), static_cast<long long>(c.duplicates),
                static_cast<long long>(c.crossing), c.crossingComplete ? "" : ketmo::text::kAtLeastMark);
  return text;
}

std::string CKetmoView::IdleText() const {
  // A read of the file in the background speaks for the view until its mesh is shown.
  if (m_reload && m_reloadProgress.isActive()) {
    char progress[64];
    std::snprintf(progress, sizeof progress, ketmo::text::kReadingFormat, m_reload->Percent());
    return progress;
  }
  std::string text = m_fileNote;
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "  ";
    text += part;
  };
  add(m_readFacts);
  if (m_showCheck) add(CheckSummary());
  return text.empty() ? ketmo::text::kReady : text;
}

void CKetmoView::ShowIdleText() const {
  if (g_pStatusBar && InCurrentWorkArea()) g_pStatusBar->SetIdleText(QString::fromStdString(IdleText()));
}

bool CKetmoView::InCurrentWorkArea() const {
  const auto* frame = qobject_cast<const QMdiSubWindow*>(parentWidget());
  const QMdiArea* area = frame ? frame->mdiArea() : nullptr;
  return !area || area->currentSubWindow() == frame;
}

void CKetmoView::DrawCheckOverlay() {
  if (!m_showCheck) return;
  glDisable(GL_DEPTH_TEST);
  glLineWidth(kCheckLineWidth);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (int kind = 0; kind < 4; ++kind) {
    const std::vector<float>& lines = m_checkLines[kind];
    if (lines.empty()) continue;
    const PaletteColor& color = kind < 3 ? kPalette[kCheckColors[kind]] : kCrossingColor;
    glColor3f(color.red, color.green, color.blue);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 3));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glLineWidth(1.0f);
  glEnable(GL_DEPTH_TEST);
}
