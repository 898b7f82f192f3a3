#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "view/view_types.h"

class CChildFrame;
class CMainFrame;

// What the user should see of each work area, kept by the randomized run
// beside the program and updated from what each action is meant to do.
struct AreaShadow {
  int document = 0;     // work areas opened by New window share their document
  int order = 0;        // creation order
  std::string title = "newfile";
  int32_t nodes = 0;
  int32_t elements = 0;
  int32_t displayMode = FacesOneSidedWire;
  int32_t editMode = EditNone;
  // The edits that undo and redo can walk through, oldest first: each
  // adds (or, negative, removes) and flips so many elements.
  struct Edit {
    int32_t added = 0;
    int32_t flipped = 0;
    uint64_t serial = 0;  // tells the mesh's state after it from every other
  };
  static constexpr Edit kFlip{0, 1, 0};
  static constexpr Edit kDelete{-1, 0, 0};
  std::vector<Edit> done;
  std::vector<Edit> undone;
  // The file the work area follows (opened or saved last), and the state of
  // the mesh that is the file's: a change of the file reloads the work area
  // unless the mesh has left that state.
  std::string file;
  uint64_t fileState = 0;
  uint64_t State() const { return done.empty() ? 0 : done.back().serial; }
};

struct WorldShadow {
  std::map<const CChildFrame*, AreaShadow> areas;
  int nextDocument = 1;
  int nextOrder = 1;
  uint64_t lastSerial = 0;
  // The count panes keep what the last active work area wrote once no work area is left.
  std::string nodesPane = "節点：00000000";
  std::string elementsPane = "要素：00000000";
  bool toolBarShown = true;
  bool statusBarShown = true;
};

// The texts of the count panes as the status bar shows them: the count with
// at least eight digits.
std::string NodesPaneText(int32_t count);
std::string ElementsPaneText(int32_t count);

// Every rule that holds between user actions; an empty string when all hold,
// otherwise one line per broken rule.
std::string CheckInvariants(const CMainFrame& frame, const WorldShadow& world);
