// The view's message map: which commands the view handles, their update
// rules and their handlers. Built with the shell, since the Settings handler
// shows the shell's dialog.
#include "res/commands.h"
#include "view/ketmo_view.h"

namespace {

// Returns -1 for a command that is not a display mode. Both callers test for >= 0, so each mode's
// value must stay non-negative.
int32_t ModeOfCommand(int id) {
  switch (id) {
    case ID_MODE_FACES: return FacesOneSided;
    case ID_MODE_FACES_WIRE: return FacesOneSidedWire;
    case ID_MODE_FACES_TWO_SIDED: return FacesTwoSided;
    case ID_MODE_FACES_TWO_SIDED_WIRE: return FacesTwoSidedWire;
    case ID_MODE_WIREFRAME: return Wireframe;
    default: return -1;
  }
}

}  // namespace

// False means the command is not the view's, and the state is then left untouched. The commands
// accepted here and in RunCommand are the same set; one added to only one of them would either
// have no state or do nothing.
bool CKetmoView::UpdateCommand(int id, CommandState& state) const {
  switch (id) {
    case ID_FILE_OPEN:
      state = {true, false};  // no update rule: enabled while a work area is active
      return true;
    case ID_SAVE_DATA:
    case ID_FILE_SAVE:
    case ID_EDIT_COPY:
    case ID_VIEW_RESET:
    case ID_SETTINGS:
    case ID_EDIT_ORIENT:
    case ID_EDIT_REMOVE_DEGENERATE:
    case ID_EDIT_FILL_HOLES:
      // These commands share one rule, so a new command that needs a mesh only has to join the
      // labels above.
      state = OnUpdateNeedsMesh();
      return true;
    case ID_VIEW_MESH_CHECK:
      state = MeshCheckState();
      return true;
    case ID_FILE_RELOAD:
      state = ReloadState();
      return true;
    case ID_VIEW_AUTO_RELOAD:
      state = AutoReloadState();
      return true;
    case ID_ELEMENT_FLIP:
      state = EditModeState(EditFlip);
      return true;
    case ID_ELEMENT_DELETE:
      state = EditModeState(EditDelete);
      return true;
    default:
      break;
  }
  // The display modes are looked up apart from the switch, so a new one is added once in
  // ModeOfCommand and serves both methods.
  if (const int32_t mode = ModeOfCommand(id); mode >= 0) {
    state = DisplayModeState(mode);
    return true;
  }
  return false;
}

// True says that the command belongs to the view, not that its handler succeeded. The enabling is
// not consulted here.
bool CKetmoView::RunCommand(int id) {
  switch (id) {
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_SAVE_DATA: OnSaveData(); return true;
    case ID_FILE_SAVE: OnSaveImage(); return true;
    case ID_EDIT_COPY: OnCopyImage(); return true;
    case ID_ELEMENT_FLIP: OnElementFlip(); return true;
    case ID_ELEMENT_DELETE: OnElementDelete(); return true;
    case ID_VIEW_RESET: OnViewReset(); return true;
    case ID_SETTINGS: OnSettings(); return true;
    case ID_VIEW_MESH_CHECK: OnMeshCheck(); return true;
    case ID_EDIT_ORIENT: OnOrientElements(); return true;
    case ID_EDIT_REMOVE_DEGENERATE: OnRemoveDegenerate(); return true;
    case ID_EDIT_FILL_HOLES: OnFillHoles(); return true;
    case ID_FILE_RELOAD: OnFileReload(); return true;
    case ID_VIEW_AUTO_RELOAD: OnAutoReload(); return true;
    default: break;
  }
  if (const int32_t mode = ModeOfCommand(id); mode >= 0) {
    SetDisplayModeCommand(mode);
    return true;
  }
  return false;
}
