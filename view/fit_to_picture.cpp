// Fitting the camera to a picture of a given size: the command line's
// pictures of a whole mesh, whatever its size in pixels.
#include <algorithm>
#include <cfloat>

#include "view/ketmo_view.h"

void CKetmoView::FitToPicture(int width, int height, double margin) {
  if (width <= 0 || height <= 0 || m_model.elementCount <= 0) return;
  ComputeNormalization();
  // The normalised bounding box's corners, turned as the camera turns them.
  const double half[3] = {(m_model.maxX - m_model.minX) * m_scale * 0.5, (m_model.maxY - m_model.minY) * m_scale * 0.5,
                          (m_model.maxZ - m_model.minZ) * m_scale * 0.5};
  double low[2] = {DBL_MAX, DBL_MAX}, high[2] = {-DBL_MAX, -DBL_MAX};
  for (int corner = 0; corner < 8; ++corner) {
    const double v[3] = {corner & 1 ? half[0] : -half[0], corner & 2 ? half[1] : -half[1],
                         corner & 4 ? half[2] : -half[2]};
    for (int axis = 0; axis < 2; ++axis) {
      // Column-major: row `axis` of the rotation.
      const double turned = m_rotation[axis] * v[0] + m_rotation[4 + axis] * v[1] + m_rotation[8 + axis] * v[2];
      low[axis] = std::min(low[axis], turned);
      high[axis] = std::max(high[axis], turned);
    }
  }
  // The box's middle in the picture's middle ...
  m_translate[0] = -(low[0] + high[0]) * 0.5;
  m_translate[1] = -(low[1] + high[1]) * 0.5;
  // ... and its longer side, relative to the picture, within the margins. The
  // view shows 3.5 x zoom pixels per normalised unit.
  const double usable = 1.0 - 2.0 * margin;
  double zoom = DBL_MAX;
  if (high[0] - low[0] > 0) zoom = std::min(zoom, width * usable / (high[0] - low[0]) / 3.5);
  if (high[1] - low[1] > 0) zoom = std::min(zoom, height * usable / (high[1] - low[1]) / 3.5);
  if (zoom < DBL_MAX) m_zoom = zoom;
}
