// The display mode a new view starts in. The start-up benchmark compares the
// first frame of the faces alone (what other viewers draw first) and so may
// ask for another mode than the usual one.
#include <cstdlib>

#include "view/ketmo_view.h"

int32_t CKetmoView::FirstDisplayMode() {
  static const int32_t mode = [] {
    const char* wanted = std::getenv("KETMO_BENCH_DISPLAY_MODE");
    if (wanted && wanted[0] >= '0' && wanted[0] <= '4' && wanted[1] == '\0') return int32_t(wanted[0] - '0');
    return kFirstDisplayMode;
  }();
  return mode;
}
