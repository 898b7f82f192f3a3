#pragma once

#include <cstdint>

#include "res/commands.h"

// The view's fixed tables and the enumerations shared with the commands.

struct PaletteColor {
  float red, green, blue;
};

// Background, face and wire colours are indexes into this table.
inline constexpr PaletteColor kPalette[9] = {
    {1.0f, 1.0f, 1.0f},    // white
    {1.0f, 0.0f, 0.0f},    // red, also the pick highlight
    {1.0f, 0.0f, 1.0f},    // purple
    {1.0f, 1.0f, 0.0f},    // yellow
    {0.0f, 1.0f, 0.0f},    // green
    {0.0f, 1.0f, 1.0f},    // light blue
    {0.0f, 0.0f, 1.0f},    // blue
    {0.75f, 0.75f, 0.75f}, // gray
    {0.0f, 0.0f, 0.0f},    // black
};

enum DisplayMode : int32_t {
  FacesOneSided = 0,
  FacesOneSidedWire = 1,
  FacesTwoSided = 2,
  FacesTwoSidedWire = 3,
  Wireframe = 4,
};

enum DragMode : int32_t { DragNone = 0, DragRotate = 1, DragZoom = 2, DragPan = 3 };

enum EditMode : int32_t { EditNone = 0, EditFlip = 1, EditDelete = 2 };

// Display list names in each view's context.
inline constexpr unsigned LIST_BOX = 80;
inline constexpr unsigned LIST_FACES = 100;
inline constexpr unsigned LIST_EDGES = 110;
inline constexpr unsigned LIST_PICK = 120;

// Above this many elements only the bounding box is drawn while dragging.
inline constexpr int32_t kLargeModelElements = 50000;

// Key-state bits of a mouse event, compared as whole words by the drag rules.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;


// What an update handler says of a command.
struct CommandState {
  bool enabled;
  bool checked;
};
