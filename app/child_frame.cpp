#include "app/child_frame.h"

#include <QEvent>
#include <QMdiArea>
#include <QStyle>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "app/ketmo_doc.h"
#include "app/resource_art.h"
#include "view/ketmo_view.h"

namespace {

// The smallest view a work area keeps, however small it is dragged: enough to
// see a mesh in, and never an empty picture to save or copy.
constexpr QSize kMinimumViewSize(80, 60);

}  // namespace

int ketmo::CascadeStep(const QWidget* widget) {
  const QStyle* style = widget->style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, widget) +
         2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, widget);
}

QPoint ketmo::CascadePlace(QSize area, QSize size, int step, int index) {
  const int room = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
  return QPoint((index % room) * step, (index % room) * step);
}

CChildFrame::CChildFrame(CKetmoDoc* document, CKetmoView* view) : m_document(document), m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  view->setMinimumSize(kMinimumViewSize);
  setWidget(view);
  setWindowIcon(ketmo::WorkAreaIcon());
  setWindowTitle(QString::fromStdString(view->m_title));
  document->AddFrame(this);
}

CChildFrame::~CChildFrame() { m_document->RemoveFrame(this); }

void CChildFrame::ActivateFrame(Qt::WindowState) { showMaximized(); }

void CChildFrame::changeEvent(QEvent* event) {
  QMdiSubWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Changes the toolkit makes for its own bookkeeping are not restores.
  if (static_cast<QWindowStateChangeEvent*>(event)->isOverride()) return;
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
  // The toolkit has just given back the geometry from before the first
  // maximising: the size the frame had before it was ever laid out.
  if (!m_placed) PlaceFirstNormal();
  m_placed = true;
}

void CChildFrame::PlaceFirstNormal() {
  QMdiArea* area = mdiArea();
  if (!area) return;
  const QSize room = area->viewport()->size();
  const QSize size = QSize(room.width() * 2 / 3, room.height() * 2 / 3).expandedTo(minimumSizeHint());
  // Cascade's place for the frame in front, counting the frames it stands on.
  int index = 0;
  for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder)) {
    if (window == this) break;
    if (!window->isMinimized()) ++index;
  }
  setGeometry(QRect(ketmo::CascadePlace(room, size, ketmo::CascadeStep(this), index), size));
}
