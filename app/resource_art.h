#pragma once

#include <QIcon>
#include <QPixmap>

// The art of res/art: the application's icon (128), the work area's icon
// (129), each in 32 and 16 pixels, and the toolbar's images.
namespace ketmo {

QIcon ApplicationIcon();
QIcon WorkAreaIcon();
QPixmap ApplicationIconPixmap(int size);
// Image `index` (0 to 13) of the toolbar strip, 16 x 15 pixels.
QPixmap ToolbarImage(int index);
// The toolbar image as an icon that stays crisp on screens scaled by a whole
// ratio: each of its pixels becomes a square of 2 x 2 or 3 x 3.
QIcon ToolbarIcon(int index);

}  // namespace ketmo
