// A reproducible random sequence of user actions on the real main window, with
// the rules every screen state must keep checked after each step. The sequence's
// starting number comes from KETMO_RANDOM_SEED and the number of steps from KETMO_RANDOM_STEPS; a
// failure names both, the step and the actions that led to it.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/dialog_template.h"
#include "app_fixture.h"
#include "random_run_files.h"
#include "random_run_world.h"
#include "res/commands.h"
#include "res/dialogs.h"

namespace {

// An unset or empty variable gives the fallback. Text that does not begin with a number gives 0,
// not the fallback.
uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return std::strtoull(text, nullptr, 10);
}

// The copy outlives the command that follows, which may change or replace the mesh's own array. A
// mesh without elements gives an empty list.
std::vector<MeshElement> Elements(const CKetmoView& view) {
  return std::vector<MeshElement>(view.m_model.elements, view.m_model.elements + view.m_model.elementCount);
}

// The order of the corners counts: 0, 1, 2 and 0, 2, 1 differ, which is how a flip shows. So do 0,
// 1, 2 and 1, 2, 0, although they describe the same face. Indices past the corner count are
// ignored.
bool SameCorners(const MeshElement& a, const MeshElement& b) {
  if (a.cornerCount != b.cornerCount) return false;
  for (int c = 0; c < a.cornerCount; ++c) {
    if (a.indices[c] != b.indices[c]) return false;
  }
  return true;
}

// Elements are compared by position and only up to the shorter list, so lists of different length
// may give 0. Callers that need equal meshes compare the sizes as well.
int DifferingElements(const std::vector<MeshElement>& a, const std::vector<MeshElement>& b) {
  int differing = 0;
  for (size_t e = 0; e < a.size() && e < b.size(); ++e) differing += SameCorners(a[e], b[e]) ? 0 : 1;
  return differing;
}

// The peak of the resident memory so far, from the kernel's record of the process.
std::string PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The blanks after the colon are kept; they separate the figure from the words before it in
    // the final line of the run.
    if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
  }
  return "unknown";
}

// Messages are compared by their exact text, so a change of wording in the program has to be
// repeated here.
constexpr char kLoadFailed[] = "ﾌｧｲﾙを読み込むことが出来ませんでした";
constexpr char kCannotCreate[] = "ﾌｧｲﾙを作成することが出来ません。";
constexpr char kTooMany[] = "選択点が多すぎます";
constexpr int kMaxAreas = 6;

}  // namespace

// Each action runs a real command on the main window and makes the same change in the world
// shadow, by what the user should see. Run then compares window and shadow through
// CheckInvariants. An action therefore reads what it needs from the mesh and the dialogs before
// its command, and changes the shadow only where the command should have had an effect.
class RandomRunTest : public AppTest {
 protected:
  struct Action {
    const char* name;
    // The chance of an action is its weight over the sum of all weights in Run's table: the
    // mouse's 24 of 97 make about a quarter of the steps.
    int weight;
    void (RandomRunTest::*run)();
  };

  void SetUp() override {
    // Saves go to this folder. Its sibling "missing" is not created, so that saving there has to
    // fail.
    std::filesystem::create_directory(folder.File("saved"));
    files = MakeRunFiles(folder, KETMO_SAMPLES_DIR);
  }

  // Every random choice draws from this one generator, so a seed replays the same run only while
  // the draws keep their number and order. Adding a draw to an action changes all that follows it,
  // and so does a different number of files to open. n must not be zero.
  uint32_t Pick(uint32_t n) { return uint32_t(rng() % n); }
  bool Chance(uint32_t percent) { return Pick(100) < percent; }

  // Lets closed windows go and pending paints run, as the event loop would between two user actions.
  static void Settle() {
    // Processing events does not by itself carry out deleteLater here, so the deferred deletions
    // are sent explicitly. The second pass handles what the deletions posted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // Null when no work area is active or the active one is not in the shadow yet. The pointer is
  // good only while the area keeps its entry, so Close copies what it needs before erasing.
  AreaShadow* Active() {
    CChildFrame* child = Frame()->ActiveChild();
    if (!child) return nullptr;
    auto found = world.areas.find(child);
    return found == world.areas.end() ? nullptr : &found->second;
  }
  bool ActiveHasMesh() {
    AreaShadow* area = Active();
    return area && area->elements > 0;
  }
  // Adds to the description of the step, as the failure report lists it.
  template <typename... Parts>
  void Note(const Parts&... parts) {
    (step << ... << parts);
  }
  // Run stores the number of messages just before the action, so what follows that position was
  // shown by this step.
  std::vector<std::string> MessagesOfStep() const {
    const std::vector<std::string> all = desktop.MessageTexts();
    return std::vector<std::string>(all.begin() + long(messagesBefore), all.end());
  }
  // Problems are collected instead of failing at once, so that Run can report them together with
  // the seed and the last actions.
  void Broken(const std::string& text) { broken << text << "\n"; }
  // Number, order and wording must all match; an empty list demands that the step showed no
  // message.
  void ExpectMessages(const std::vector<std::string>& texts) {
    const std::vector<std::string> shown = MessagesOfStep();
    if (shown != texts) {
      std::string list;
      for (const std::string& text : shown) list += " \"" + text + "\"";
      Broken("messages shown:" + (list.empty() ? std::string(" none") : list));
    }
  }

  // The work areas that appeared in the last step, which became the active one.
  void AdoptNewArea(int document) {
    // A new work area is recognised by being on screen but not in the shadow. Unless there is
    // exactly one, none is adopted.
    std::vector<CChildFrame*> added;
    for (CChildFrame* child : Frame()->Children()) {
      if (!world.areas.count(child)) added.push_back(child);
    }
    if (added.size() != 1) {
      Broken(std::to_string(added.size()) + " work areas appeared, 1 expected");
      return;
    }
    if (Frame()->ActiveChild() != added[0]) Broken("the new work area is not the active one");
    AreaShadow area;
    area.document = document;
    // The number only grows, and CheckInvariants sorts by it to get the order in which the work
    // areas must stand on screen.
    area.order = world.nextOrder++;
    world.areas[added[0]] = area;
  }

  // --- the actions ---
  void New() {
    Frame()->RunCommand(ID_FILE_NEW);
    // A new document gets a number of its own, while NewWindow passes on the number of the active
    // one. Close uses it to find every window that goes with the document.
    AdoptNewArea(world.nextDocument++);
    ExpectMessages({});
  }

  void NewWindow() {
    AreaShadow* active = Active();
    Frame()->RunCommand(ID_WINDOW_NEW);
    // Only the document number is shared. The caption, counts and modes expected of the new window
    // are the defaults of a fresh shadow, even when the active one shows a mesh.
    if (active) AdoptNewArea(active->document);
    ExpectMessages({});
  }

  void Close() {
    AreaShadow* active = Active();
    Frame()->RunCommand(ID_FILE_CLOSE);
    // The closed windows have to be gone before the status bar is read and the work areas are
    // compared.
    Settle();
    if (!active) return;
    // Copied because the loop below erases the entry that active points to.
    const int document = active->document;
    // The candidates are the pair last shown and the pair of each window closed here. Nodes and
    // elements must match as a pair, so counts mixed from two windows are reported.
    std::vector<std::pair<std::string, std::string>> panes = {{world.nodesPane, world.elementsPane}};
    for (auto it = world.areas.begin(); it != world.areas.end();) {
      if (it->second.document == document) {
        panes.push_back({NodesPaneText(it->second.nodes), ElementsPaneText(it->second.elements)});
        it = world.areas.erase(it);
      } else {
        ++it;
      }
    }
    if (world.areas.empty()) {
      // Nothing writes the counts once the last work area is gone: they are
      // those of the last one activated, the active one or a window closed with it.
      const std::string nodes = PaneText(ID_INDICATOR_NODES), elements = PaneText(ID_INDICATOR_ELEMENTS);
      if (std::find(panes.begin(), panes.end(), std::pair{nodes, elements}) == panes.end()) {
        Broken("status bar \"" + nodes + "\" \"" + elements + "\" after the last work area closed");
      }
      world.nodesPane = nodes;
      world.elementsPane = elements;
    }
    ExpectMessages({});
  }

  void Switch() {
    const std::vector<CChildFrame*> children = Frame()->Children();
    if (children.empty()) return;
    // The choice may fall on the work area that is already active, which must then simply stay so.
    CChildFrame* chosen = children[Pick(uint32_t(children.size()))];
    Note(" ", world.areas[chosen].order);
    Frame()->MdiArea()->setActiveSubWindow(chosen);
    if (Frame()->ActiveChild() != chosen) Broken("the chosen work area did not become the active one");
  }

  void Open() {
    AreaShadow* active = Active();
    const size_t dialogs = desktop.fileDialogs.size();
    const bool cancel = Chance(8);
    const RunFile file = files[Pick(uint32_t(files.size()))];
    if (cancel) {
      desktop.CancelFileDialog();
      Note(" (cancelled)");
    } else {
      // The answer has to be queued before the command, because the dialog runs inside it. If no
      // dialog appears, Run discards the answer after the step.
      desktop.AnswerOpen(file.path);
      Note(" ", std::filesystem::path(file.path).filename().string());
    }
    Frame()->RunCommand(ID_FILE_OPEN);
    if (!active) {
      if (desktop.fileDialogs.size() != dialogs) Broken("Open showed its dialog without a work area");
      return;
    }
    if (desktop.fileDialogs.size() != dialogs + 1) Broken("Open did not show its dialog");
    if (cancel) return ExpectMessages({});
    // The shadow is left as it was, so the comparison after the step shows whether a refused file
    // kept the old mesh, caption and modes.
    if (!file.readable) return ExpectMessages({kLoadFailed});
    ExpectMessages({});
    active->title = std::filesystem::path(file.path).filename().string();
    active->nodes = file.nodes;
    active->elements = file.elements;
    // Opening a file begins a new history: nothing from the mesh before it can be undone.
    active->done.clear();
    active->undone.clear();
    active->file = file.path;
    // ExpectReloads compares this with State() to tell whether the mesh was edited since its file
    // was read or saved.
    active->fileState = 0;
  }

  // A new step of the area's history.
  void Record(AreaShadow& area, AreaShadow::Edit edit) {
    // Two steps never share a number, so a state reached by a new edit is not mistaken for one
    // that was undone. Undone steps are dropped, as a new edit ends what could be redone.
    edit.serial = ++world.lastSerial;
    area.done.push_back(edit);
    area.undone.clear();
  }

  void SaveData() {
    AreaShadow* active = Active();
    const bool enabled = ActiveHasMesh();
    const size_t dialogs = desktop.fileDialogs.size();
    // One save in ten is cancelled, one goes to the missing folder and the other eight should
    // succeed.
    const int kind = int(Pick(10));  // 0: cancel, 1: a folder that does not exist
    const int filter = 1 + int(Pick(2));
    // The typed extension must not matter. With the first filter data2, data2.wrl and data2.txt
    // all have to end up as data2.stl.
    static const char* const kTyped[] = {"", ".stl", ".wrl", ".txt", ".STL"};
    const std::string base = "data" + std::to_string(Pick(4));
    const std::string typed = base + kTyped[Pick(5)];
    const std::string folderName = kind == 1 ? folder.File("missing/") : folder.File("saved/");
    if (kind == 0) {
      desktop.CancelFileDialog();
    } else {
      desktop.AnswerSave(folderName + typed, filter);
    }
    if (kind == 0) {
      Note(" (cancelled)");
    } else {
      Note(" ", typed, " as ", filter);
    }
    const std::vector<MeshElement> elements = enabled ? Elements(*ActiveView()) : std::vector<MeshElement>{};
    std::map<const CChildFrame*, const MeshElement*> meshesBefore;
    // ExpectReloads recognises a mesh read again by its changed array, so the addresses must be
    // taken before the save starts any reload.
    for (const auto& [child, area] : world.areas) meshesBefore[child] = child->View()->m_model.elements;
    Frame()->RunCommand(ID_SAVE_DATA);
    if (!enabled) {
      if (desktop.fileDialogs.size() != dialogs) Broken("Save data showed its dialog without a mesh");
      return;
    }
    if (kind == 0) return ExpectMessages({});
    if (kind == 1) return ExpectMessages({kCannotCreate});
    ExpectMessages({});
    const std::string written = base + (filter == 1 ? ".stl" : ".wrl");
    active->title = written;
    // STL keeps triangles only: a quadrilateral is written as two.
    int32_t expected = 0;
    // Three triangles and two quadrilaterals make 3 + 2 * 2 = 7 elements in STL and 5 in VRML.
    for (const MeshElement& e : elements) expected += filter == 1 && e.cornerCount == 4 ? 2 : 1;
    RunFile back{folder.File("saved/" + written), true};
    // Reading the file back here checks what is on disk, independently of any window, and gives
    // the counts that later steps expect on opening it.
    if (!ReadCounts(back.path, back.nodes, back.elements) || back.elements != expected) {
      Broken("the saved " + written + " reads back with " + std::to_string(back.elements) + " elements, expected " +
             std::to_string(expected));
      return;
    }
    // A file written over an earlier one replaces its entry; a leftover entry would expect the old
    // counts. Four base names and two extensions keep the list from growing by more than eight.
    auto same = std::find_if(files.begin(), files.end(), [&](const RunFile& f) { return f.path == back.path; });
    if (same == files.end()) {
      files.push_back(back);
    } else {
      *same = back;
    }
    active->file = back.path;
    // The history stays, so the edits can still be undone, but the present state is now the one
    // that matches the file.
    active->fileState = active->State();
    ExpectReloads(*active, back, meshesBefore);
  }

  // Every other work area that follows the file just saved reads it again,
  // unless its mesh has edits; the run waits until they have.
  void ExpectReloads(const AreaShadow& saver, const RunFile& saved,
                     const std::map<const CChildFrame*, const MeshElement*>& meshesBefore) {
    // The shadow is changed before the waiting begins, so the check after the step expects the new
    // counts whether or not the reload came in time.
    std::vector<std::pair<const CChildFrame*, AreaShadow*>> reloading;
    for (auto& [child, area] : world.areas) {
      if (&area == &saver || area.file != saved.path || area.State() != area.fileState) continue;
      area.nodes = saved.nodes;
      area.elements = saved.elements;
      area.done.clear();
      area.undone.clear();
      area.fileState = 0;
      reloading.push_back({child, &area});
    }
    if (reloading.empty()) return;
    Note(", ", reloading.size(), " reloading");
    auto reloaded = [&] {
      for (const auto& [child, area] : reloading) {
        const CKetmoView* view = child->View();
        // Not reloading is not enough, as the reload may not have begun; the new array shows that
        // it has been carried out.
        if (view->Reloading() || view->m_model.elements == meshesBefore.at(child)) return false;
      }
      return true;
    };
    // Reloads finish through the event loop, so the wait keeps processing events, for ten seconds
    // at most.
    QElapsedTimer timer;
    timer.start();
    while (!reloaded() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!reloaded()) Broken("a work area on the saved file did not read it again");
  }

  void SaveImage() {
    const bool enabled = ActiveHasMesh();
    const size_t dialogs = desktop.fileDialogs.size();
    const int kind = int(Pick(10));
    const int filter = 1 + int(Pick(3));
    // The filter counts from 1, so filter 2 gives .jpg. The name is given without an extension,
    // which the program has to add.
    static const char* const kExtensions[] = {".png", ".jpg", ".bmp"};
    const std::string name = "picture" + std::to_string(Pick(3));
    if (kind == 0) {
      desktop.CancelFileDialog();
    } else {
      desktop.AnswerSave((kind == 1 ? folder.File("missing/") : folder.File("saved/")) + name, filter);
    }
    if (kind == 0) {
      Note(" (cancelled)");
    } else {
      Note(" ", name, " as ", filter);
    }
    if (CKetmoView* view = ActiveView()) {
      Note(" from a view of ", view->ViewWidth(), " x ", view->ViewHeight(), view->isVisible() ? "" : ", hidden");
    }
    const std::string written = folder.File("saved/" + name + kExtensions[filter - 1]);
    // Only three names are used, so a picture from an earlier step could otherwise pass for the
    // one this step should write.
    std::filesystem::remove(written);
    Frame()->RunCommand(ID_FILE_SAVE);
    if (!enabled) {
      if (desktop.fileDialogs.size() != dialogs) Broken("Save image showed its dialog without a mesh");
      return;
    }
    if (kind == 0) return ExpectMessages({});
    // A view without width or height (a cascaded work area may have none) has no picture to write.
    const bool empty = ActiveView()->ViewWidth() <= 0 || ActiveView()->ViewHeight() <= 0;
    if (kind == 1 || empty) {
      ExpectMessages({kCannotCreate});
      if (std::filesystem::exists(written)) Broken("a picture was written from a view without area");
      return;
    }
    ExpectMessages({});
    QImageReader reader(QString::fromStdString(written));
    // A missing or unreadable picture has an invalid size, so it is reported here too.
    if (reader.size() != QSize(ActiveView()->ViewWidth(), ActiveView()->ViewHeight())) {
      Broken("the picture " + written + " is not the view's size");
    }
  }

  void Copy() {
    const bool enabled = ActiveHasMesh();
    // A view without width or height has no picture to copy.
    const bool picture = enabled && ActiveView()->ViewWidth() > 0 && ActiveView()->ViewHeight() > 0;
    // Other tests on the same display use the clipboard too: what this
    // process put there is told by owning it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared first, so that a picture from an earlier step does not count as copied now.
    clipboard->clear();
    Frame()->RunCommand(ID_EDIT_COPY);
    const QMimeData* data = clipboard->ownsClipboard() ? clipboard->mimeData() : nullptr;
    const bool image = data && data->hasImage();
    // Both directions are checked: a mesh in a visible area must give a picture, and anything else
    // must give none.
    if (image != picture) Broken(picture ? "Copy put no picture on the clipboard" : "Copy put a picture on the clipboard");
    ExpectMessages({});
  }

  void DisplayMode() {
    static const int kModes[] = {ID_MODE_FACES, ID_MODE_FACES_WIRE, ID_MODE_FACES_TWO_SIDED,
                                 ID_MODE_FACES_TWO_SIDED_WIRE, ID_MODE_WIREFRAME};
    // The position in kModes is also the mode the shadow expects, so the table must keep the order
    // of the mode values: a draw of 1 runs ID_MODE_FACES_WIRE and expects mode 1.
    const int32_t mode = int32_t(Pick(5));
    Note(" ", mode);
    const bool enabled = ActiveHasMesh();
    Frame()->RunCommand(kModes[mode]);
    if (enabled) Active()->displayMode = mode;
    ExpectMessages({});
  }

  void EditMode() {
    const bool flip = Chance(50);
    Note(flip ? " flip" : " delete");
    const bool enabled = ActiveHasMesh();
    Frame()->RunCommand(flip ? ID_ELEMENT_FLIP : ID_ELEMENT_DELETE);
    if (enabled) {
      AreaShadow* area = Active();
      const int32_t mode = flip ? EditFlip : EditDelete;
      // Choosing the mode that is already on turns it off; choosing the other one switches over
      // directly.
      area->editMode = area->editMode == mode ? EditNone : mode;
    }
    ExpectMessages({});
  }

  // As Qt defines it, buttons is the state after the event: a press includes its own button and a
  // release no longer does. The event is handled before this returns.
  void SendMouse(CKetmoView* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
  }

  // A click or a drag with one or two buttons; in an edit mode the left
  // button's press picks, and the questions are answered Yes or No at random.
  void Gesture() {
    CKetmoView* view = ActiveView();
    if (!view) return;
    AreaShadow* area = Active();
    static const Qt::MouseButtons kButtons[] = {Qt::LeftButton, Qt::LeftButton, Qt::MiddleButton, Qt::RightButton,
                                                Qt::LeftButton | Qt::RightButton};
    const Qt::MouseButtons buttons = kButtons[Pick(5)];
    // With both buttons the left one goes down first and comes up last. A single button is its own
    // first.
    const Qt::MouseButton first = buttons & Qt::LeftButton ? Qt::LeftButton : Qt::MouseButton(int(buttons));
    const QPoint centre(view->width() / 2, view->height() / 2);
    // Up to 200 pixels from the centre each way, so in a small view the pointer may start outside
    // it.
    QPoint at = centre + QPoint(int(Pick(401)) - 200, int(Pick(401)) - 200);
    const int moves = int(Pick(5));
    Note(" buttons ", int(buttons), " at ", at.x(), ",", at.y(), ", ", moves, " moves");
    std::deque<ketmo::MessageAnswer> answers;
    // The answers are drawn beforehand and kept in a copy. What the program took from the queue
    // tells how many questions it asked and how each was answered.
    for (int i = 0; i < 40; ++i) answers.push_back(Chance(50) ? ketmo::MessageAnswer::Yes : ketmo::MessageAnswer::No);
    desktop.questionAnswers = answers;
    const std::vector<MeshElement> before = Elements(*view);
    const int32_t nodesBefore = view->m_model.nodeCount;

    SendMouse(view, QEvent::MouseButtonPress, at, first, first);
    if (buttons != first) SendMouse(view, QEvent::MouseButtonPress, at, Qt::RightButton, buttons);
    for (int i = 0; i < moves; ++i) {
      at += QPoint(int(Pick(41)) - 20, int(Pick(41)) - 20);
      SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    if (buttons != first) SendMouse(view, QEvent::MouseButtonRelease, at, Qt::RightButton, first);
    SendMouse(view, QEvent::MouseButtonRelease, at, first, Qt::NoButton);

    // What the questions were answered.
    const size_t asked = answers.size() - desktop.questionAnswers.size();
    int yes = 0;
    for (size_t i = 0; i < asked; ++i) yes += answers[i] == ketmo::MessageAnswer::Yes ? 1 : 0;
    // Without the left button, an edit mode and a mesh, the gesture only moves the camera and must
    // leave every element alone.
    const bool picks = (buttons & Qt::LeftButton) && area->editMode != EditNone && area->elements > 0;
    const std::vector<MeshElement> after = Elements(*view);
    const std::vector<std::string> shown = MessagesOfStep();
    // When too many candidates lie under the pointer, this message is all that may happen: no
    // questions and no change.
    const bool tooMany = shown == std::vector<std::string>{kTooMany};
    if (!picks || tooMany) {
      if (asked > 0) Broken("questions asked without an edit mode");
      if (after.size() != before.size() || DifferingElements(before, after) != 0) Broken("the mesh changed");
      if (!picks) ExpectMessages({});
    } else {
      const char* question = area->editMode == EditFlip ? "反転しますか？" : "削除しますか？";
      ExpectMessages(std::vector<std::string>(asked, question));
      // One candidate is changed without a question; several, each as answered.
      int changed = 0;
      if (area->editMode == EditFlip) {
        if (after.size() != before.size()) Broken("a flip changed the element count");
        changed = DifferingElements(before, after);
      } else {
        // A deletion shifts the elements behind it, so comparing by position would count too many;
        // the difference in length is used instead.
        changed = int(before.size()) - int(after.size());
        if (view->m_model.nodeCount != nodesBefore) Broken("a deletion changed the node count");
      }
      if (asked == 1) Broken("a single candidate was asked about");
      // After three questions with two Yes, exactly two elements must have changed. Without a
      // question, one may have changed, or none when the press hit nothing.
      if (asked > 1 ? changed != yes : (changed != 0 && changed != 1)) {
        Broken(std::to_string(changed) + " elements changed after " + std::to_string(asked) + " questions and " +
               std::to_string(yes) + " Yes");
      }
      Note(", ", changed, " changed");
      area->elements = int32_t(after.size());
      // Each element is a step of its own, so two flipped by one press take two undos.
      for (int i = 0; i < changed; ++i) Record(*area, area->editMode == EditFlip ? AreaShadow::kFlip : AreaShadow::kDelete);
    }
    // Unused answers are dropped so that they do not reach a later question.
    desktop.questionAnswers.clear();
    // The camera stays usable whatever the buttons did.
    if (!(view->m_zoom >= 1.0) || !std::isfinite(view->m_zoom)) Broken("zoom " + std::to_string(view->m_zoom));
    for (float r : view->m_rotation) {
      if (!std::isfinite(r)) Broken("the rotation is not finite");
    }
    if (buttons != Qt::MiddleButton && view->m_dragMode != DragNone) Broken("a drag outlived its buttons");
  }

  // Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z typed in the main window.
  void UndoRedo() {
    const int key = int(Pick(3));
    Note(key == 0 ? " Ctrl+Z" : key == 1 ? " Ctrl+Y" : " Ctrl+Shift+Z");
    CKetmoView* view = ActiveView();
    AreaShadow* area = Active();
    const std::vector<MeshElement> before = view ? Elements(*view) : std::vector<MeshElement>{};
    // Qt runs a window's shortcuts only while that window is active.
    QApplication::setActiveWindow(Frame());
    QTest::keyClick(Frame()->windowHandle(), key == 0 ? Qt::Key_Z : Qt::Key_Y,
                    key == 2 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    if (key == 2) QTest::keyClick(Frame()->windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectMessages({});
    if (!view) return;
    // Ctrl+Shift+Z was typed twice: two redos.
    const int repeats = key == 2 ? 2 : 1;
    std::vector<MeshElement> now = before;
    int32_t elements = int32_t(before.size());
    // Undo takes steps from the end of done and puts them on undone; redo moves them back, so the
    // last one undone is the first redone.
    std::vector<AreaShadow::Edit>& from = key == 0 ? area->done : area->undone;
    std::vector<AreaShadow::Edit>& to = key == 0 ? area->undone : area->done;
    int steps = 0;
    int32_t expectedAdded = 0, expectedFlips = 0;
    for (int r = 0; r < repeats && !from.empty(); ++r) {
      const AreaShadow::Edit edit = from.back();
      from.pop_back();
      to.push_back(edit);
      ++steps;
      expectedAdded += edit.added;
      expectedFlips += edit.flipped;
    }
    const std::vector<MeshElement> after = Elements(*view);
    // Undoing a deletion puts the elements back, undoing an addition takes
    // them away; redoing does it again.
    const int32_t sign = key == 0 ? -1 : 1;
    // Removing three elements was recorded as -3, so undoing it gives -1 * -3 = 3 more, and
    // redoing it takes the three away again.
    elements += sign * expectedAdded;
    if (int32_t(after.size()) != elements) {
      Broken(std::to_string(after.size()) + " elements after the key, expected " + std::to_string(elements));
    }
    if (steps == 0 && DifferingElements(before, after) != 0) {
      Broken("the key changed the mesh with nothing to undo or redo");
    }
    // Flips are counted only for a single step that kept the number of elements. Two steps could
    // turn the same element back, and added or removed elements shift positions.
    if (steps == 1 && expectedAdded == 0 && DifferingElements(before, after) != expectedFlips) {
      Broken("undoing or redoing " + std::to_string(expectedFlips) + " flips changed " +
             std::to_string(DifferingElements(before, after)) + " elements");
    }
    area->elements = int32_t(after.size());
  }

  // The check toggled, or a command that repairs the whole mesh: each change
  // of the mesh is one step of the history.
  void Repair() {
    static const int kCommands[] = {ID_VIEW_MESH_CHECK, ID_EDIT_ORIENT, ID_EDIT_REMOVE_DEGENERATE, ID_EDIT_FILL_HOLES};
    const int command = kCommands[Pick(4)];
    Note(" ", command);
    const bool enabled = ActiveHasMesh();
    CKetmoView* view = ActiveView();
    const std::vector<MeshElement> before = view ? Elements(*view) : std::vector<MeshElement>{};
    Frame()->RunCommand(command);
    if (!enabled || !view) {
      ExpectMessages({});
      return;
    }
    const std::vector<MeshElement> after = Elements(*view);
    // Negative when the command removed elements; undoing relies on this sign.
    const int32_t added = int32_t(after.size()) - int32_t(before.size());
    AreaShadow::Edit edit;
    switch (command) {
      case ID_VIEW_MESH_CHECK:
        if (added != 0 || DifferingElements(before, after) != 0) Broken("the check changed the mesh");
        ExpectMessages({});
        break;
      case ID_EDIT_ORIENT:
        if (added != 0) Broken("orienting changed the element count");
        // One command may turn many elements, yet it is a single step, unlike flips by mouse,
        // which are recorded one by one.
        edit.flipped = DifferingElements(before, after);
        ExpectMessages({});
        break;
      case ID_EDIT_REMOVE_DEGENERATE:
      case ID_EDIT_FILL_HOLES:
        // The one removes elements and the other appends them; both say what they did.
        if (command == ID_EDIT_REMOVE_DEGENERATE ? added > 0 : added < 0) Broken(std::to_string(added) + " elements added");
        // New faces must be appended, so the first elements have to be exactly those from before.
        if (command == ID_EDIT_FILL_HOLES &&
            DifferingElements(before, std::vector<MeshElement>(after.begin(), after.begin() + before.size())) != 0) {
          Broken("filling the holes changed the elements there were");
        }
        // Only the number of messages is checked here, not their wording.
        if (MessagesOfStep().size() != 1) Broken(std::to_string(MessagesOfStep().size()) + " messages shown, 1 expected");
        edit.added = added;
        break;
    }
    Note(", ", added, " added, ", edit.flipped, " flipped");
    // A command that changed nothing must leave no step behind; otherwise the next undo would be
    // expected to take back something that never happened.
    if (edit.added != 0 || edit.flipped != 0) Record(*Active(), edit);
    Active()->elements = int32_t(after.size());
  }

  void Settings() {
    const bool enabled = ActiveHasMesh();
    const int runs = desktop.dialogsRun;
    // All choices are drawn before the dialog runs, whether or not the command is enabled.
    const int32_t mode = int32_t(Pick(5)), face = int32_t(Pick(9)), wire = int32_t(Pick(9)), back = int32_t(Pick(9));
    const bool ok = Chance(70);
    Note(" ", mode, " ", face, " ", wire, " ", back, ok ? " OK" : " Cancel");
    // The script runs while the command waits in its dialog. It holds its choices by value and
    // presses control 1 for OK or 2 for Cancel.
    desktop.dialogScripts.push_back([=](QDialog& dialog) {
      auto combo = [&dialog](int id) { return qobject_cast<QComboBox*>(static_cast<CDialog&>(dialog).Control(id)); };
      combo(ketmo::IDC_DISPLAY_MODE)->setCurrentIndex(mode);
      combo(ketmo::IDC_FACE_COLOR)->setCurrentIndex(face);
      combo(ketmo::IDC_WIRE_COLOR)->setCurrentIndex(wire);
      combo(ketmo::IDC_BACK_COLOR)->setCurrentIndex(back);
      qobject_cast<QPushButton*>(static_cast<CDialog&>(dialog).Control(ok ? 1 : 2))->click();
      return dialog.result();
    });
    Frame()->RunCommand(ID_SETTINGS);
    // If the dialog did not open, its script must not be left for another one.
    desktop.dialogScripts.clear();
    if (desktop.dialogsRun != runs + (enabled ? 1 : 0)) Broken("Settings ran its dialog " + std::to_string(desktop.dialogsRun - runs) + " times");
    ExpectMessages({});
    // After Cancel the shadow keeps its display mode, so the check after the step notices a mode
    // that was applied all the same.
    if (!enabled || !ok) return;
    Active()->displayMode = mode;
    const CKetmoView* view = ActiveView();
    if (view->m_faceColor != face || view->m_wireColor != wire || view->m_backColor != back) {
      Broken("Settings did not apply the colours");
    }
  }

  void Reset() {
    const bool enabled = ActiveHasMesh();
    Frame()->RunCommand(ID_VIEW_RESET);
    ExpectMessages({});
    // The zoom and the shift are compared; the rotation is not.
    if (enabled && (ActiveView()->m_zoom != 100.0 || ActiveView()->m_translate[0] != 0 || ActiveView()->m_translate[1] != 0)) {
      Broken("Reset left the camera moved");
    }
  }

  void ToggleBar() {
    const bool toolBar = Chance(50);
    Note(toolBar ? " toolbar" : " status bar");
    Frame()->RunCommand(toolBar ? ID_VIEW_TOOLBAR : ID_VIEW_STATUS_BAR);
    // These two commands work without a work area, so the shadow changes every time. The check
    // marks are then compared with it.
    bool& shown = toolBar ? world.toolBarShown : world.statusBarShown;
    shown = !shown;
  }

  void Arrange() {
    static const int kCommands[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE};
    const int command = kCommands[Pick(3)];
    Note(" ", command);
    // The resulting layout is not compared; the step must stay silent and leave every other rule
    // intact.
    Frame()->RunCommand(command);
    ExpectMessages({});
  }

  std::string PaneText(int indicator) const { return Pane(indicator).toStdString(); }

  // Runs `steps` actions; false at the first broken rule, after reporting it.
  bool Run(uint64_t seed, uint64_t steps) {
    // Only the low 32 bits of the seed are used, so seeds that agree in them give the same run.
    rng.seed(uint32_t(seed));
    Start();
    // Starting the program must open exactly one work area, which enters the shadow like one
    // opened by New.
    AdoptNewArea(world.nextDocument++);
    const Action actions[] = {
        {"New", 4, &RandomRunTest::New},
        {"New window", 2, &RandomRunTest::NewWindow},
        {"Close", 4, &RandomRunTest::Close},
        {"Switch", 6, &RandomRunTest::Switch},
        {"Open", 12, &RandomRunTest::Open},
        {"Save data", 4, &RandomRunTest::SaveData},
        {"Save image", 3, &RandomRunTest::SaveImage},
        {"Copy", 2, &RandomRunTest::Copy},
        {"Display mode", 6, &RandomRunTest::DisplayMode},
        {"Edit mode", 8, &RandomRunTest::EditMode},
        {"Mouse", 24, &RandomRunTest::Gesture},
        {"Undo/redo", 10, &RandomRunTest::UndoRedo},
        {"Repair", 4, &RandomRunTest::Repair},
        {"Settings", 4, &RandomRunTest::Settings},
        {"Reset", 2, &RandomRunTest::Reset},
        {"Bar", 1, &RandomRunTest::ToggleBar},
        {"Arrange", 1, &RandomRunTest::Arrange},
    };
    std::deque<std::string> tail;
    broken.str("");
    // Checked before the first action, so that a fault of the starting screen is not blamed on a
    // step.
    const std::string start = CheckInvariants(*Frame(), world);
    if (!start.empty()) {
      ADD_FAILURE() << "at start:\n" << start;
      return false;
    }
    for (uint64_t n = 1; n <= steps; ++n) {
      // Many work areas only slow the run: past a few, none is added.
      const bool full = world.areas.size() >= size_t(kMaxAreas);
      // With a weight of zero an action cannot be drawn. The total is summed with the same
      // function, so it falls from 97 to 91 while no work area may be added.
      auto weight = [full](const Action& a) {
        return full && (a.run == &RandomRunTest::New || a.run == &RandomRunTest::NewWindow) ? 0 : a.weight;
      };
      int total = 0;
      for (const Action& a : actions) total += weight(a);
      // The draw is below the total and walks down the table until it falls within a weight. A
      // draw of 7 passes New (7 - 4 = 3) and New window (3 - 2 = 1) and lands in Close.
      int draw = int(Pick(uint32_t(total)));
      const Action* chosen = &actions[0];
      for (const Action& a : actions) {
        if (draw < weight(a)) {
          chosen = &a;
          break;
        }
        draw -= weight(a);
      }
      step.str("");
      step << chosen->name;
      // Must be set right before the action, since ExpectMessages looks only at what comes after
      // it.
      messagesBefore = desktop.messages.size();
      (this->*chosen->run)();
      // Answers the step did not use are discarded, or a dialog in a later step would take them
      // and act against that step's expectations.
      desktop.fileDialogAnswers.clear();
      desktop.questionAnswers.clear();
      desktop.dialogScripts.clear();
      Settle();
      // Every other step lets the searches for crossing elements end, so that
      // the summaries are compared; the others leave them running into the next step.
      if (n % 2 == 0) {
        for (CChildFrame* child : Frame()->Children()) child->View()->WaitForMeshCheck();
      }
      // Remembered while a work area is active, because the status bar keeps showing these counts
      // when none is left.
      if (AreaShadow* active = Active()) {
        world.nodesPane = NodesPaneText(active->nodes);
        world.elementsPane = ElementsPaneText(active->elements);
      }
      tail.push_back(std::to_string(n) + ": " + step.str());
      // Only the last thirty actions are kept for the report; the seed replays the rest.
      if (tail.size() > 30) tail.pop_front();
      // What the action found itself comes before what the whole screen shows. The run stops at
      // the first such step, as the shadow can no longer be relied on after it.
      const std::string problems = broken.str() + CheckInvariants(*Frame(), world);
      if (!problems.empty()) {
        std::string list;
        for (const std::string& line : tail) list += "  " + line + "\n";
        ADD_FAILURE() << "KETMO_RANDOM_SEED=" << seed << " broke at step " << n << " of " << steps << ":\n"
                      << problems << "the last actions:\n"
                      << list;
        return false;
      }
      // What was shown is only compared within a step.
      if (desktop.messages.size() > 1000) {
        // Clearing here does no harm, as each step takes its starting counts of messages and
        // dialogs anew.
        desktop.messages.clear();
        desktop.fileDialogs.clear();
      }
    }
    std::printf("randomized run: seed %llu, %llu steps done, peak resident memory%s\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(steps), PeakResident().c_str());
    return true;
  }

  std::mt19937 rng;
  // What the user should see, kept apart from the program's own state; the actions change it and
  // CheckInvariants reads it.
  WorldShadow world;
  // The files Open chooses from: those made in SetUp, and each mesh SaveData has written since.
  std::vector<RunFile> files;
  std::ostringstream step;
  std::ostringstream broken;
  size_t messagesBefore = 0;
};

TEST_F(RandomRunTest, EveryStepKeepsTheWindowsCommandsCaptionsAndCountsConsistent) {
  // The default seed is fixed, so runs without the variable repeat the same sequence.
  const uint64_t seed = EnvNumber("KETMO_RANDOM_SEED", 20261215);
  // About a minute and a half under the sanitizers; `make soak` runs 100000.
  const uint64_t steps = EnvNumber("KETMO_RANDOM_STEPS", 2000);
  EXPECT_TRUE(Run(seed, steps));
}
