// Following the view's file: Reload, the automatic reload of a changed file
// in the background, and what the message pane says about the file.
#include <QApplication>
#include <QKeyEvent>

#include "platform/desktop_services.h"
#include "platform/status_bar.h"
#include "res/strings.h"
#include "view/ketmo_view.h"
#include "view/mesh_reload.h"
#include "view/read_with_progress.h"

namespace {

// The refresh of a background read's progress.
constexpr int kProgressRefreshMs = 100;
// How soon a change that found the user busy is looked at again.
constexpr int kRetryMs = 250;

}  // namespace

void CKetmoView::FollowFile(const std::string& path) {
  m_fileStamp = ketmo::StampOf(path);
  m_history.MarkAsFile();
  SetFileNote({});
  // A pipe or a device read once cannot be read again.
  if (!m_fileStamp.regular) {
    m_filePath.clear();
    if (m_watch) m_watch->Stop();
    return;
  }
  m_filePath = path;
  if (!m_watch) {
    m_watch = std::make_unique<ketmo::FileWatch>([this] { OnFileStirred(); }, [this] { OnFileSettled(); });
    m_reloadRetry.setSingleShot(true);
    connect(&m_reloadRetry, &QTimer::timeout, this, [this] { OnFileSettled(); });
    m_reloadProgress.setInterval(kProgressRefreshMs);
    connect(&m_reloadProgress, &QTimer::timeout, this, [this] { ShowReloadProgress(); });
  }
  if (m_watch->Path() != path || path.empty()) m_watch->Follow(path);
}

CommandState CKetmoView::ReloadState() const { return {!m_filePath.empty(), false}; }

CommandState CKetmoView::AutoReloadState() const { return {true, m_autoReload}; }

void CKetmoView::OnAutoReload() {
  m_autoReload = !m_autoReload;
  if (!m_autoReload) {
    if (!m_reloadAsked) DropReload();
    m_reloadRetry.stop();
  } else if (!m_filePath.empty()) {
    OnFileSettled();  // a change made meanwhile shows now
  }
  NotifyStateChanged();
}

void CKetmoView::OnFileReload() {
  if (m_filePath.empty()) return;
  if (m_history.EditedSinceFile() &&
      ketmo::Desktop().ShowMessage(this, ketmo::text::kDropEditsQuestion, ketmo::MessageIcon::Question,
                                   ketmo::MessageButtons::YesNoDefaultNo) != ketmo::MessageAnswer::Yes) {
    return;
  }
  StartReload();
  m_reloadAsked = true;
}

void CKetmoView::OnFileStirred() {
  // What is being read is already old.
  if (m_reload && !m_reloadAsked) DropReload();
  m_fileSettled = false;
  // A writer has closed the file, or a whole file has taken its place: the
  // read starts now, beside the rest that follows, and the mesh is shown
  // once the file has rested (a change meanwhile drops the read).
  if (m_reload || m_watch->WriterOpen() || !m_autoReload || m_filePath.empty() || m_history.EditedSinceFile() ||
      BusyWithUser()) {
    return;
  }
  const ketmo::FileStamp stamp = ketmo::StampOf(m_filePath);
  if (stamp.regular && stamp != m_fileStamp) StartReload();
}

void CKetmoView::OnFileSettled() {
  m_fileSettled = true;
  if (m_reload) {
    if (m_reload->Finished()) FinishReload();
    return;
  }
  if (!m_autoReload || m_filePath.empty()) return;
  const ketmo::FileStamp stamp = ketmo::StampOf(m_filePath);
  if (!stamp.exists) {
    SetFileNote(ketmo::text::kFileGoneNote);
    return;
  }
  if (!stamp.regular) {
    SetFileNote(ketmo::text::kReloadFailedNote);
    return;
  }
  if (stamp == m_fileStamp) {
    // Back as it was (moved away and back), only looked at, or closed by its
    // writer without a change since it was read.
    SetFileNote(ShownFileNote());
    return;
  }
  if (m_history.EditedSinceFile()) {
    SetFileNote(ketmo::text::kFileChangedNote);
    return;
  }
  if (BusyWithUser()) {
    m_reloadRetry.start(kRetryMs);
    return;
  }
  StartReload();
}

void CKetmoView::StartReload() {
  DropReload();
  m_reloadAsked = false;
  ketmo::MeshReload::Request request;
  request.path = m_filePath;
  request.wish = BufferWishFor(m_displayMode);
  request.hasShown = m_model.elementCount > 0;
  request.shown = ketmo::MeshBox::Of(m_model);
  request.shownPlace = Placement();
  m_reloadFrom = m_history.Position();
  m_reload = std::make_unique<ketmo::MeshReload>(std::move(request), this, [this] { FinishReload(); });
  QTimer::singleShot(ketmo::ProgressDelayMilliseconds(), &m_reloadProgress, [this] {
    if (!m_reload) return;
    m_reloadProgress.start();
    ShowReloadProgress();
  });
}

void CKetmoView::DropReload() {
  m_reload.reset();
  m_reloadAsked = false;
  if (m_reloadProgress.isActive()) {
    m_reloadProgress.stop();
    ShowIdleText();
  }
}

void CKetmoView::ShowReloadProgress() {
  if (m_reload) ShowIdleText();
}

void CKetmoView::FinishReload() {
  if (!m_reload || !m_reload->Finished()) return;
  // Read ahead of the rest: shown once the file has rested.
  if (!m_reloadAsked && !m_fileSettled) return;
  if (BusyWithUser()) {
    // Not under a box the user answers: the mesh it asks about stays.
    QTimer::singleShot(kRetryMs, this, [this] { FinishReload(); });
    return;
  }
  const std::unique_ptr<ketmo::MeshReload> reload = std::move(m_reload);
  const bool asked = m_reloadAsked;
  m_reloadAsked = false;
  // Read whole from the version it began with, and no edit meanwhile (the edits stay).
  if (reload->Result() == 0 && reload->Unchanged() && m_history.Position() == m_reloadFrom) {
    ShowReloadedMesh(*reload);
    return;
  }
  // The mesh shown stays: the progress gives way to what the pane says about it.
  m_reloadProgress.stop();
  ShowIdleText();
  // Stopped with Escape: the mesh shown stays, without a word.
  if (reload->Result() == kReadCancelled) return;
  if (reload->Result() != 0) {
    if (asked) {
      ketmo::Desktop().ShowMessage(this, ketmo::text::kLoadFailed, ketmo::MessageIcon::Warning,
                                   ketmo::MessageButtons::Ok);
    } else {
      SetFileNote(ketmo::StampOf(m_filePath).exists ? ketmo::text::kReloadFailedNote : ketmo::text::kFileGoneNote);
    }
    return;
  }
  // Written again while it was read: the next settled change reads it (a
  // reload the user asked for reads again at once).
  if (!reload->Unchanged()) {
    if (asked) {
      StartReload();
      m_reloadAsked = true;
    }
    return;
  }
  SetFileNote(ketmo::text::kFileChangedNote);
}

void CKetmoView::ShowReloadedMesh(ketmo::MeshReload& reload) {
  // The progress, the counts and the picture of the old mesh all stay on the
  // screen until the picture of the new one replaces them together.
  const PanesWithNextPaint together;
  m_reloadProgress.stop();
  MeshModel fresh = reload.TakeMesh();
  AdoptMesh(fresh);
  m_preparedArrays = reload.TakePreparedArrays();
  if (reload.KeepsShownPlace()) {
    m_heldPlacement = reload.Place();
  } else {
    // Placed anew, as a mesh just opened: the turn stays.
    m_heldPlacement.reset();
    m_translate[0] = m_translate[1] = m_translate[2] = 0.0;
    m_zoom = 100.0;
  }
  m_fileStamp = reload.Stamp();
  m_meshSource = {m_filePath, reload.Report().passedOver};
  KeepReadReport(reload.Report());
  SetFileNote(ShownFileNote());
  // The counts in the status bar are the active work area's.
  if (InCurrentWorkArea()) UpdateStatusCounts();
  ShowNewMesh();
  ShowIdleText();
  NotifyStateChanged();
}

bool CKetmoView::BusyWithUser() const {
  return QApplication::activeModalWidget() != nullptr || ketmo::ReadHoldsInput();
}

std::string CKetmoView::ShownFileNote() const {
  return m_watch && m_watch->WriterHolds() ? ketmo::text::kWriterOpenNote : "";
}

void CKetmoView::SetFileNote(const std::string& note) {
  if (note == m_fileNote) return;
  m_fileNote = note;
  ShowIdleText();
}

ketmo::Normalization CKetmoView::Placement() const {
  return m_heldPlacement ? *m_heldPlacement : ketmo::NormalizationOf(m_model);
}

void CKetmoView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_reload) {
    DropReload();
    return;
  }
  QOpenGLWidget::keyPressEvent(event);
}
