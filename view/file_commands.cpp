// The file commands of the view: Open, Save data, and the counts it writes
// into the status bar.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

#include "platform/desktop_services.h"
#include "platform/path_parts.h"
#include "platform/same_file.h"
#include "platform/status_bar.h"
#include "res/strings.h"
#include "view/ketmo_view.h"
#include "view/loss_question.h"
#include "view/mesh_file_read.h"
#include "view/mesh_file_types.h"

namespace {

// Shows the busy pointer for as long as it lives.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

void WriteCount(const char* format, int indicator, int32_t count) {
  if (!g_pStatusBar) return;
  char text[64];
  std::snprintf(text, sizeof text, format, count);
  g_pStatusBar->SetPaneText(g_pStatusBar->CommandToIndex(indicator), QString::fromUtf8(text));
}

}  // namespace

void CKetmoView::OnFileOpen() {
  ketmo::FileDialogRequest request;
  request.title = ketmo::text::kOpenDataTitle;
  request.filters = ketmo::OpenFilters();
  request.filterIndex = 1;
  const ketmo::FileDialogResult chosen = ketmo::Desktop().RunFileDialog(this, request);
  if (!chosen.accepted) return;
  // A name the dialog could not carry byte for byte would read another file.
  if (chosen.unusableName) {
    ketmo::Desktop().ShowMessage(this, ketmo::text::kLoadFailed, ketmo::MessageIcon::Warning,
                                 ketmo::MessageButtons::Ok);
    return;
  }
  LoadMeshFile(chosen.path);
}

bool CKetmoView::LoadMeshFile(const std::string& path) {
  ketmo::MeshFileRead read(path, BufferWishFor(m_displayMode));
  return LoadMeshFile(read);
}

bool CKetmoView::LoadMeshFile(ketmo::MeshFileRead& read) {
  const std::string title = ketmo::FileName(read.Path());

  // Read into a fresh mesh: the one on show stays until the new one is complete.
  // A background read of the old file would only replace it again.
  DropReload();
  BusyCursor busy;
  PrepareDrawing();  // while the file is still being read
  // The message pane, the counts and the picture of the mesh shown stay on
  // the screen until the picture of the new one replaces them together.
  const PanesWithNextPaint together;
  const int result = read.Finish();
  // A read the user stopped leaves everything as it was, without a message.
  if (result == kReadCancelled) return false;
  if (result != 0) {
    QGuiApplication::restoreOverrideCursor();
    ketmo::Desktop().ShowMessage(this, ketmo::text::kLoadFailed, ketmo::MessageIcon::Warning,
                                 ketmo::MessageButtons::Ok);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return false;
  }

  // Counts and title first, then the mesh is taken over: bounds, pick list,
  // view lists and a frame. The camera, modes and colours stay as they are.
  MeshModel fresh = read.TakeMesh();
  AdoptMesh(fresh);
  m_heldPlacement.reset();
  m_preparedArrays = read.TakePreparedArrays();
  m_meshSource = {read.Path(), read.Report().passedOver};
  UpdateStatusCounts();
  m_title = title;
  KeepReadReport(read.Report());
  FollowFile(read.Path());
  ShowNewMesh();
  ShowIdleText();
  NotifyStateChanged();
  return true;
}

void CKetmoView::OnSaveData() {
  ketmo::FileDialogRequest request;
  request.save = true;
  request.title = ketmo::text::kSaveDataTitle;
  const std::vector<ketmo::SaveType>& types = ketmo::SaveTypes();
  for (const ketmo::SaveType& type : types) {
    request.filters.push_back(type.filter);
    request.filterExtensions.push_back(type.ending);
  }
  request.filterIndex = 1;
  const ketmo::FileDialogResult chosen = ketmo::Desktop().RunFileDialog(this, request);
  if (!chosen.accepted) return;

  // The chosen type, not a typed extension, decides the format.
  if (chosen.filterIndex < 1 || chosen.filterIndex > int(types.size())) return;
  const ketmo::SaveType& type = types[size_t(chosen.filterIndex) - 1];
  const std::string path = ketmo::WithExtension(chosen.path, type.ending);
  if (!chosen.unusableName && !MayWriteOverMeshSource(path)) return;
  // A name the dialog could not carry byte for byte would write another file.
  // A background read of the file would replace what is saved now.
  DropReload();
  const int result = chosen.unusableName ? 1 : type.write(path.c_str(), m_model);
  if (result != 0) {
    ketmo::Desktop().ShowMessage(this, ketmo::text::kCannotCreateFile, ketmo::MessageIcon::Warning,
                                 ketmo::MessageButtons::Ok);
    return;
  }
  // The file now holds the mesh alone: saving over it again loses nothing.
  if (ketmo::NameTheSameFile(m_meshSource.path, path)) m_meshSource.passedOver = 0;
  m_title = ketmo::FileName(path);
  // The file saved is the one followed from now on, as it is now: its own
  // save is no change to read.
  FollowFile(path);
  update();
  NotifyStateChanged();
}

void CKetmoView::KeepReadReport(const MeshReadReport& report) {
  m_readFacts.clear();
  char text[256];
  if (!report.unit.empty()) {
    std::snprintf(text, sizeof text, ketmo::text::kUnitFormat, report.unit.c_str());
    m_readFacts = text;
  }
  if (report.skippedFaces > 0) {
    std::snprintf(text, sizeof text, ketmo::text::kSkippedFacesFormat, static_cast<long long>(report.skippedFaces));
    m_readFacts += (m_readFacts.empty() ? "" : "  ") + std::string(text);
  }
}

bool CKetmoView::MayWriteOverMeshSource(const std::string& path) {
  if (m_meshSource.passedOver == 0 || !ketmo::NameTheSameFile(m_meshSource.path, path)) return true;
  const std::string question = ketmo::LossQuestion(m_meshSource.passedOver);
  return ketmo::Desktop().ShowMessage(this, question, ketmo::MessageIcon::Question,
                                      ketmo::MessageButtons::YesNoDefaultNo) == ketmo::MessageAnswer::Yes;
}

void CKetmoView::UpdateStatusCounts() {
  WriteCount(ketmo::text::kNodesFormat, ID_INDICATOR_NODES, m_model.nodeCount);
  WriteCount(ketmo::text::kElementsFormat, ID_INDICATOR_ELEMENTS, m_model.elementCount);
}

void CKetmoView::OnActivateView(bool activate, CKetmoView*, CKetmoView*) {
  if (activate) {
    UpdateStatusCounts();
    ShowIdleText();
  }
  setFocus(Qt::OtherFocusReason);
}

void CKetmoView::SetStateChangedCallback(std::function<void()> callback) { m_stateChanged = std::move(callback); }

void CKetmoView::NotifyStateChanged() {
  if (m_stateChanged) m_stateChanged();
}
