// The rules that must hold after every step of the randomized run, written
// from what the user is promised (which commands are available when, what the
// captions and the status bar say), not from the program's own update code.
#include <QAction>
#include <cstdio>
#include <sstream>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "mesh/mesh_check.h"
#include "platform/status_bar.h"
#include "random_run_world.h"
#include "res/commands.h"
#include "view/ketmo_view.h"

namespace {

std::string Padded(const char* label, int32_t count) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%08d", int(count));
  return std::string(label) + digits;
}

// Whether the mesh's counts fit its storage and every element names
// three or four nodes of it.
void CheckMesh(const MeshModel& m, const std::string& where, std::ostringstream& broken) {
  if (m.nodeCount < 0 || m.elementCount < 0 || m.nodeCount > m.nodeCapacity || m.elementCount > m.elementCapacity) {
    broken << where << ": counts " << m.nodeCount << "/" << m.elementCount << " outside the storage "
           << m.nodeCapacity << "/" << m.elementCapacity << "\n";
    return;
  }
  if ((m.nodeCount > 0 && !m.nodes) || (m.elementCount > 0 && !m.elements)) {
    broken << where << ": counts without storage\n";
    return;
  }
  for (int32_t e = 0; e < m.elementCount; ++e) {
    const MeshElement& element = m.elements[e];
    if (element.cornerCount != 3 && element.cornerCount != 4) {
      broken << where << ": element " << e << " has " << element.cornerCount << " corners\n";
      return;
    }
    for (int32_t c = 0; c < element.cornerCount; ++c) {
      if (element.indices[c] < 0 || element.indices[c] >= m.nodeCount) {
        broken << where << ": element " << e << " names node " << element.indices[c] << " of " << m.nodeCount
               << "\n";
        return;
      }
    }
  }
}

// A check whose search has ended shows the counts of the whole check run at
// once on the mesh as it is now: no count is left from a mesh before an edit.
void CheckSummary(const CKetmoView& view, const std::string& where, std::ostringstream& broken) {
  const std::string shown = view.CheckSummary();
  if (shown.ends_with("交差 検査中")) return;
  MeshCheckResult result;
  if (::CheckMesh(view.m_model, result) != 0) return;
  std::ostringstream expected;
  if (result.openEdges + result.nonManifoldEdges + result.inconsistentEdges + result.degenerateElements +
          result.duplicateElements + result.crossingElements ==
      0) {
    expected << "問題なし";
  } else {
    expected << "開いた辺 " << result.openEdges << "  非多様体辺 " << result.nonManifoldEdges << "  向き不整合 "
             << result.inconsistentEdges << "  縮退 " << result.degenerateElements << "  重複 "
             << result.duplicateElements << "  交差 " << result.crossingElements
             << (result.crossingComplete ? "" : " 以上");
  }
  if (shown != expected.str()) {
    broken << where << ": check summary \"" << shown << "\", expected \"" << expected.str() << "\"\n";
  }
}

struct Expected {
  bool enabled;
  bool checked;
};

Expected ExpectedCommand(int id, const AreaShadow* active, const WorldShadow& world) {
  const bool area = active != nullptr;
  const bool mesh = area && active->elements > 0;
  switch (id) {
    case ID_FILE_NEW:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
      return {true, false};
    case ID_VIEW_TOOLBAR:
      return {true, world.toolBarShown};
    case ID_VIEW_STATUS_BAR:
      return {true, world.statusBarShown};
    case ID_FILE_OPEN:
    case ID_FILE_CLOSE:
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE:
      return {area, false};
    case ID_SAVE_DATA:
    case ID_FILE_SAVE:
    case ID_EDIT_COPY:
    case ID_SETTINGS:
    case ID_VIEW_RESET:
      return {mesh, false};
    case ID_MODE_FACES: return {mesh, area && active->displayMode == FacesOneSided};
    case ID_MODE_FACES_WIRE: return {mesh, area && active->displayMode == FacesOneSidedWire};
    case ID_MODE_FACES_TWO_SIDED: return {mesh, area && active->displayMode == FacesTwoSided};
    case ID_MODE_FACES_TWO_SIDED_WIRE: return {mesh, area && active->displayMode == FacesTwoSidedWire};
    case ID_MODE_WIREFRAME: return {mesh, area && active->displayMode == Wireframe};
    case ID_ELEMENT_FLIP: return {mesh, area && active->editMode == EditFlip};
    case ID_ELEMENT_DELETE: return {mesh, area && active->editMode == EditDelete};
    // Reload needs a file to read again; every view follows its file.
    case ID_FILE_RELOAD: return {area && !active->file.empty(), false};
    case ID_VIEW_AUTO_RELOAD: return {area, area};
    default:
      return {false, false};
  }
}

constexpr int kCommands[] = {
    ID_FILE_NEW,       ID_FILE_OPEN,       ID_FILE_CLOSE,      ID_FILE_SAVE,        ID_APP_EXIT,
    ID_EDIT_COPY,      ID_WINDOW_NEW,      ID_WINDOW_ARRANGE,  ID_WINDOW_CASCADE,   ID_WINDOW_TILE_HORZ,
    ID_APP_ABOUT,      ID_VIEW_TOOLBAR,    ID_VIEW_STATUS_BAR, ID_VIEW_RESET,       ID_MODE_FACES,
    ID_MODE_FACES_TWO_SIDED, ID_MODE_WIREFRAME, ID_MODE_FACES_WIRE, ID_MODE_FACES_TWO_SIDED_WIRE, ID_SETTINGS,
    ID_SAVE_DATA,      ID_ELEMENT_FLIP,    ID_ELEMENT_DELETE,  ID_FILE_RELOAD,      ID_VIEW_AUTO_RELOAD,
};

}  // namespace

std::string NodesPaneText(int32_t count) { return Padded("節点：", count); }
std::string ElementsPaneText(int32_t count) { return Padded("要素：", count); }

std::string CheckInvariants(const CMainFrame& frame, const WorldShadow& world) {
  std::ostringstream broken;

  // The work areas on screen are the ones opened and not closed, in the order they were opened.
  const std::vector<CChildFrame*> children = frame.Children();
  std::vector<const CChildFrame*> expected;
  std::map<int, const CChildFrame*> byOrder;
  for (const auto& [child, area] : world.areas) byOrder[area.order] = child;
  for (const auto& [order, child] : byOrder) expected.push_back(child);
  if (std::vector<const CChildFrame*>(children.begin(), children.end()) != expected) {
    broken << "work areas: " << children.size() << " on screen, " << expected.size() << " expected\n";
    return broken.str();
  }

  // While a work area is open one of them is active, and the work-area menu is shown.
  CChildFrame* activeChild = frame.ActiveChild();
  if (!children.empty() && !activeChild) broken << "work areas are open but none is active\n";
  if (children.empty() && activeChild) broken << "an active work area while none is open\n";
  const int menu = children.empty() ? IDR_MAINFRAME : IDR_KETMOTYPE;
  if (frame.MenuShown() != menu) broken << "menu " << frame.MenuShown() << " shown, " << menu << " expected\n";
  const AreaShadow* active = activeChild ? &world.areas.at(activeChild) : nullptr;

  // Each work area: its caption, its mesh and its modes.
  for (CChildFrame* child : children) {
    const AreaShadow& area = world.areas.at(child);
    const CKetmoView& view = *child->View();
    const std::string where = "work area " + std::to_string(area.order);
    if (child->windowTitle().toStdString() != area.title) {
      broken << where << ": caption \"" << child->windowTitle().toStdString() << "\", expected \"" << area.title
             << "\"\n";
    }
    if (view.m_title != area.title) broken << where << ": title \"" << view.m_title << "\"\n";
    if (view.m_model.nodeCount != area.nodes || view.m_model.elementCount != area.elements) {
      broken << where << ": " << view.m_model.nodeCount << " nodes and " << view.m_model.elementCount
             << " elements, expected " << area.nodes << " and " << area.elements << "\n";
    }
    CheckMesh(view.m_model, where, broken);
    if (view.ShowsMeshCheck()) CheckSummary(view, where, broken);
    if (view.m_displayMode != area.displayMode) broken << where << ": display mode " << view.m_displayMode << "\n";
    if (view.m_editMode != area.editMode) broken << where << ": edit mode " << view.m_editMode << "\n";
  }

  // The main caption names the program, and the active work area while that is maximised.
  const std::string caption = frame.windowTitle().toStdString();
  if (caption != "Ketmo" && !(active && caption == "Ketmo - [" + active->title + "]")) {
    broken << "main caption \"" << caption << "\"\n";
  }

  // The status bar counts are those of the active work area; with none, what was last shown.
  const std::string nodes = active ? NodesPaneText(active->nodes) : world.nodesPane;
  const std::string elements = active ? ElementsPaneText(active->elements) : world.elementsPane;
  const std::string nodesShown = g_pStatusBar->GetPaneText(g_pStatusBar->CommandToIndex(ID_INDICATOR_NODES)).toStdString();
  const std::string elementsShown =
      g_pStatusBar->GetPaneText(g_pStatusBar->CommandToIndex(ID_INDICATOR_ELEMENTS)).toStdString();
  if (nodesShown != nodes || elementsShown != elements) {
    broken << "status bar \"" << nodesShown << "\" \"" << elementsShown << "\", expected \"" << nodes << "\" \""
           << elements << "\"\n";
  }

  // Every command's enabling and check mark.
  for (int id : kCommands) {
    const QAction* action = frame.Action(id);
    const Expected want = ExpectedCommand(id, active, world);
    if (action->isEnabled() != want.enabled) {
      broken << "command " << id << (want.enabled ? " disabled" : " enabled") << "\n";
    }
    if (action->isChecked() != want.checked) {
      broken << "command " << id << (want.checked ? " without" : " with") << " its check mark\n";
    }
  }
  return broken.str();
}
