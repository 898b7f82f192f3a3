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

}  // namespace ketmo
