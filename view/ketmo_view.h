#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/read_report.h"
#include "platform/file_watch.h"
#include "res/strings.h"
#include "view/crossing_search.h"
#include "view/edit_history.h"
#include "view/prepared_mesh_arrays.h"
#include "view/vertex_buffers.h"
#include "view/view_types.h"

namespace ketmo {
class MeshFileRead;
class MeshReload;
}

// The view of one work area: it owns the mesh, its OpenGL context (through the
// widget), the display settings and the camera. The functions that issue GL
// calls work on whatever context is current, so tests can run them off screen;
// the widget glue makes this view's context current before it calls them.
class CKetmoView : public QOpenGLWidget {
 public:
  explicit CKetmoView(QWidget* parent = nullptr);
  ~CKetmoView() override;

  // --- state and projection ---
  void ResetView();
  // The viewport of width x height framebuffer pixels, and the box over it for
  // a picture of boxWidth x boxHeight logical pixels (the same size when
  // omitted: a picture drawn without scaling).
  void SetViewport(int width, int height);
  void SetViewport(int width, int height, int boxWidth, int boxHeight);
  // The box shows 3.5 x zoom pixels per normalised unit; it counts logical
  // pixels, so that the mesh keeps its share of the view on a scaled screen.
  void SetOrthoBox(int width, int height);
  // Takes the mesh over (the view frees it), computes its bounds and shows it.
  void SetMesh(MeshModel& model);
  // The size used for viewport, pick and capture: the client area in
  // framebuffer pixels.
  int ViewWidth() const;
  int ViewHeight() const;
  // The logical size of a picture of width x height framebuffer pixels on the
  // view's screen: the view's own size for ViewWidth() x ViewHeight().
  QSize BoxFor(int width, int height) const;

  // --- rendering ---
  void InitRenderState();
  void ComputeNormalization();
  void BuildViewLists();
  // Derives the normalisation from the bounds and empties LIST_PICK, which
  // holds nothing but a candidate's highlight: a pick finds its elements
  // without compiled named faces (PickElements).
  void BuildPickList();
  void DrawScene();
  // While a view without a mesh waits for a file: draws one triangle in the
  // view's drawing state in the widget's context and clears it away again,
  // leaving nothing to draw. The driver compiles its programs for that state
  // (lighting, shading, outlines) then, not in the mesh's first frame.
  void PrepareDrawing();
  void Redraw(bool rebuild);
  // Makes the widget's framebuffer anew (and paints into it). The toolkit can
  // compose a view shown again in a maximised work area black until then.
  void RenewFramebuffer();
  void EmitBoundingBox();
  void EmitFaces(bool select);
  // The faces and outlines as the last BuildViewLists left them.
  void DrawFaces();
  void DrawOutlines();
  void EmitHighlight(int32_t element);
  // The outcome of a one-pixel selection pass: the elements found, nearest
  // first (at one depth in ascending index), or an overflow of the selection buffer (more elements
  // under the pixel than it holds), which finds nothing.
  struct SelectionHits {
    std::vector<uint32_t> elements;
    bool overflow = false;
  };
  // The pass over LIST_PICK at framebuffer pixel (x, y) (top row 0) with the
  // view's camera and the current viewport, on the current context; LIST_PICK must hold the named faces (EmitFaces(true)).
  SelectionHits SelectElements(int x, int y);
  // The same pass over the elements whose screen bounds come near the pixel,
  // named and drawn as EmitFaces(true) would: the same hits without a list of
  // every element.
  SelectionHits PickElements(int x, int y);
  // The display-list name that stands for LIST_BOX, LIST_FACES, LIST_EDGES or
  // LIST_PICK in this view's contexts (the id itself before the view is shown).
  unsigned ListName(unsigned list) const;
  // The names of the faces' and outlines' buffers in this view's contexts.
  ketmo::MeshBufferNames BufferNames() const;

  // --- display-mode commands ---
  void SetDisplayModeCommand(int32_t mode);
  CommandState DisplayModeState(int32_t mode) const;
  // The rule of the commands that need a mesh: enabled while it has an element.
  CommandState OnUpdateNeedsMesh() const;

  // --- file commands ---
  void OnFileOpen();
  // Reads the file by its extension into a fresh mesh and shows it; a file
  // that cannot be read leaves the view as it was. False when it failed (the
  // message has been shown, or the user stopped the read).
  bool LoadMeshFile(const std::string& path);
  // The same with a read already under way (started before the view existed).
  bool LoadMeshFile(ketmo::MeshFileRead& read);
  // The buffers a display mode draws from: what a read fills ahead for it.
  static ketmo::BufferWish BufferWishFor(int32_t mode);
  static constexpr int32_t kFirstDisplayMode = FacesOneSidedWire;
  // kFirstDisplayMode, unless the start-up benchmark asks for another mode.
  static int32_t FirstDisplayMode();
  // Whether the buffers of the widget's context draw from arrays a read filled.
  bool DrawsFromArraysFilledAhead() const { return m_pinnedArrays != nullptr; }
  void OnSaveData();
  void UpdateStatusCounts();

  // --- following the file ---
  // Reload (F5): reads the view's file again into this view in the
  // background. The camera, modes, colours and check stay; a mesh that moved
  // or grew by more than its size is placed anew. With edits since the file
  // was loaded or saved, asks first whether to drop them.
  void OnFileReload();
  CommandState ReloadState() const;
  // The automatic reload toggle (on in a new view): the file is followed and
  // each settled change read again, unless the mesh has edits.
  void OnAutoReload();
  CommandState AutoReloadState() const;
  // The file the view shows (loaded or saved last); empty for none.
  const std::string& FilePath() const { return m_filePath; }
  bool EditedSinceFile() const { return m_history.EditedSinceFile(); }
  // Whether a read of the view's file runs in the background.
  bool Reloading() const { return m_reload != nullptr; }
  // What the message pane says about the file (a change not read, a failed
  // read, a file gone); empty when the view shows the file as it is.
  const std::string& FileNote() const { return m_fileNote; }
  void OnActivateView(bool activate, CKetmoView* activated, CKetmoView* deactivated);

  // --- Settings dialog (built with the shell) ---
  void OnSettings();

  // --- the view's message map (built with the shell) ---
  // Whether the view handles the command; if so, `state` is its update rule's answer.
  bool UpdateCommand(int id, CommandState& state) const;
  // Runs the command if the view handles it.
  bool RunCommand(int id);

  // Called whenever the mesh, the modes or the title change, so that the
  // shell can update the commands' states and the caption.
  void SetStateChangedCallback(std::function<void()> callback);
  void NotifyStateChanged();

  // --- element picking and editing ---
  void OnElementFlip();
  void OnElementDelete();
  CommandState EditModeState(int32_t mode) const;
  // A left button press at framebuffer pixel (x, y): in an edit mode, the
  // pick and the confirm loop.
  void OnLButtonDown(int x, int y);
  void ConfirmPicked(int count, const uint32_t* indices);
  void FlipElement(int32_t element);
  void DeleteElement(int32_t element);
  // Undo and redo of the flips and deletions made by clicking and of the
  // orientation and clean-up commands (keyboard only); false when there is
  // nothing to undo or redo.
  bool UndoEdit();
  bool RedoEdit();

  // --- the mesh check ---
  // The check toggle: while it is on, the edges of the mesh's defects are
  // drawn over it (open red, non-manifold purple, inconsistent yellow, the
  // crossing elements' sides orange) and the message pane shows the counts;
  // the check runs again after every change of the mesh. The search for
  // crossing elements runs on a worker thread: its lines and count follow
  // when it has finished.
  void OnMeshCheck();
  CommandState MeshCheckState() const;
  bool ShowsMeshCheck() const { return m_showCheck; }
  // The last check's counts as the message pane shows them.
  std::string CheckSummary() const;
  // Waits for the search for crossing elements, if one is running, and shows
  // what it found (for tests and the benchmark: the window shows it by itself).
  void WaitForMeshCheck();
  // The message pane's text while no prompt is shown, for this view: the
  // progress of a background read of its file once it shows; else, of the
  // note on the file, what the read of the file said about it and the check's
  // summary while the check is on, those there are; else the ready text.
  // Written when the view is the active one.
  std::string IdleText() const;
  void ShowIdleText() const;
  // The defects' edges, without the depth test: none is hidden by the mesh.
  void DrawCheckOverlay();
  // Flips the elements that face against their neighbours, as one step.
  void OnOrientElements();
  // Removes the degenerate and duplicate elements as one step, and says how many.
  void OnRemoveDegenerate();
  void OnFillHoles();

  // --- image capture ---
  void OnSaveImage();
  // Reads the view's last frame (width x height, bottom row first) and writes
  // it; false when the image could not be made or written (the message has
  // been shown).
  bool CaptureToFile(std::string& path, int width, int height);
  void OnCopyImage();
  // The scene drawn once more in an off-screen surface with a context of its
  // own, width x height framebuffer pixels as the view's screen shows them; a
  // null image when the surface, the context or the framebuffer cannot be had.
  QImage RenderToBitmap(int width, int height);

  // --- mouse navigation ---
  // A move to logical pixel (x, y): a drag turns, zooms and pans by logical pixels.
  void OnMouseMove(uint32_t keyState, int x, int y);
  void OnButtonUp();
  void OnViewReset();
  // Zoom and pan so that the mesh's bounding box, turned as the camera turns
  // it, fills a picture of width x height pixels within a margin on each side
  // (a share of the picture's size).
  void FitToPicture(int width, int height, double margin = 0.05);
  static uint32_t KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

  // Fields, as the design names them.
  std::string m_title = ketmo::text::kNewFileTitle;
  MeshModel m_model;
  int32_t m_backColor = 0;
  int32_t m_faceColor = 6;
  int32_t m_wireColor = 5;
  int32_t m_displayMode = FirstDisplayMode();
  int32_t m_dragMode = DragNone;
  int32_t m_lastX = 0;
  int32_t m_lastY = 0;
  int32_t m_showHighlight = 0;
  int32_t m_editMode = EditNone;
  float m_rotation[16];
  double m_dragStart[2] = {0, 0};
  double m_translate[3];
  double m_zoom;
  double m_scale = 1;
  double m_offset[3] = {0, 0, 0};

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void RotateStep(int x, int y);
  bool ApplyHistory(bool (EditHistory::*step)(MeshModel&));
  // After a change of the mesh by a command or the history: counts, lists,
  // check, picture and commands follow.
  void ShowEditedMesh();
  // The check again while it is on (off, should memory run out), and its summary.
  void FollowMeshChange();
  // Checks the mesh and lays out the defects' edges, and starts the search for
  // crossing elements; false when memory ran out (the message has been shown).
  bool RunMeshCheck();
  // The search for crossing elements is stopped before anything changes the
  // mesh it reads. A command that ends up leaving the mesh as it was resumes
  // it; one that changes the mesh starts a new one (FollowMeshChange).
  void StopCrossingSearch();
  void ResumeCrossingSearch();
  // The crossing elements found: their lines, their count, a frame.
  void ShowCrossingElements();
  // Whether the view's work area is the current one (a view on its own is).
  bool InCurrentWorkArea() const;
  // The selection pass around the pixel, with `drawNamedFaces` drawing the named faces.
  SelectionHits RunSelectionPass(int x, int y, const std::function<void()>& drawNamedFaces);
  // Takes the mesh over (the old one is freed), and shows the mesh taken
  // over: bounds, pick list, view lists, a frame.
  void AdoptMesh(MeshModel& model);
  void ShowNewMesh();
  // Where the view puts its mesh: the place kept across reloads, else the
  // mesh's own normalisation.
  ketmo::Normalization Placement() const;

  // Following the file: after a load or a save of `path`, the version shown.
  void FollowFile(const std::string& path);
  void OnFileStirred();
  void OnFileSettled();
  // Starts a background read of the file (a read running is dropped).
  void StartReload();
  void FinishReload();
  // Takes over the mesh of a read that has ended well, and shows it.
  void ShowReloadedMesh(ketmo::MeshReload& reload);
  // Stops a background read and forgets it.
  void DropReload();
  void ShowReloadProgress();
  // Whether a modal box, a read that holds the input or a dialog is under
  // way: a mesh read again waits until it is over.
  bool BusyWithUser() const;
  void SetFileNote(const std::string& note);
  // The note on the file when the mesh shows it as it is now: whether the
  // writer that changed it still holds it open (more may come).
  std::string ShownFileNote() const;
  // What a read of the view's file said beyond the mesh, kept for the
  // message pane until the next read: the unit the file declares, the faces
  // it skipped.
  void KeepReadReport(const MeshReadReport& report);
  // For the benchmark: with KETMO_REPORT_FIRST_PAINT=1 in the environment,
  // the first frame with a mesh writes its time since process start to
  // standard error.
  void ReportFirstPaint();

  // Parts of the primitives, by element range [from, to).
  void EmitFaceRange(bool select, int32_t from, int32_t to);
  void EmitWireStyle();

  void DropList(unsigned list);
  void ReleaseLists();

  // The four lists (the faces' and outlines' are drawn from the buffers).
  static constexpr int kListNames = 4;

  unsigned m_listBase = 0;
  QMetaObject::Connection m_contextGoing;
  unsigned m_buffers[3] = {0, 0, 0};
  // The faces and outlines draw their positions from the mesh, put where it
  // was put when the buffers were last built: the batches of the faces (all
  // of them) and of the outlines, each with the mesh's storage and counts
  // when they were counted.
  std::vector<ketmo::OutlineBatch> m_faceBatches;
  std::vector<ketmo::OutlineBatch> m_outlineBatches;
  MeshModel m_faceStorage;
  MeshModel m_outlineStorage;
  ketmo::PositionSource m_drawSource;
  // Whether the mesh still has the storage and counts that batches were
  // counted for (every change of the mesh builds them anew before the next
  // frame; this keeps a frame from reading elements that are gone).
  bool StillHolds(const MeshModel& counted) const;
  int32_t m_outlineColor = 5;
  // Arrays the read filled for this mesh, waiting for the first build in the
  // widget's context; and the arrays that context's buffers draw from, kept
  // until the buffers have storage of their own or are gone.
  std::unique_ptr<ketmo::PreparedMeshArrays> m_preparedArrays;
  std::unique_ptr<ketmo::PreparedMeshArrays> m_pinnedArrays;
  std::function<void()> m_stateChanged;
  EditHistory m_history;

  // The last check's counts: open, non-manifold and inconsistent edges,
  // degenerate, duplicate and crossing elements (at least so many crossing
  // when the search was stopped).
  struct CheckCounts {
    int64_t openEdges = 0;
    int64_t nonManifoldEdges = 0;
    int64_t inconsistentEdges = 0;
    int64_t degenerate = 0;
    int64_t duplicates = 0;
    int64_t crossing = 0;
    bool crossingComplete = true;
    bool crossingSearched = true;  // false while the search runs: `crossing` is not known yet
  };
  bool m_showCheck = false;
  CheckCounts m_checkCounts;
  // The defects' edges as line endpoints at their normalised places (three
  // floats a point, two points an edge), built once per check and drawn from
  // client memory in whichever context draws the scene: open, non-manifold,
  // inconsistent, then every side of each crossing element.
  std::vector<float> m_checkLines[4];
  ketmo::CrossingSearch m_crossingSearch;

  // The file the mesh was read from and what the reader passed over in it
  // (PassedOver flags): Save data over that file asks before they are lost.
  struct MeshSource {
    std::string path;
    uint32_t passedOver = 0;
  };
  MeshSource m_meshSource;
  // Whether writing `path` would lose what the mesh's file holds beside it:
  // asks, naming it; false when the user says no (the default).
  bool MayWriteOverMeshSource(const std::string& path);

  // The place kept for a mesh read again (none: the mesh's own normalisation).
  std::optional<ketmo::Normalization> m_heldPlacement;
  std::string m_filePath;
  // The version of the file the mesh shows.
  ketmo::FileStamp m_fileStamp;
  bool m_autoReload = true;
  std::string m_fileNote;
  std::string m_readFacts;
  std::unique_ptr<ketmo::FileWatch> m_watch;
  std::unique_ptr<ketmo::MeshReload> m_reload;
  // The history's position when the read began: an edit meanwhile keeps the read out.
  uint64_t m_reloadFrom = 0;
  bool m_reloadAsked = false;  // by the user (F5): a failure gets a message box
  // Whether the file has rested since its last change.
  bool m_fileSettled = true;
  QTimer m_reloadProgress;
  QTimer m_reloadRetry;
};
