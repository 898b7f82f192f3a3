#include "app/child_frame.h"

#include <QStyle>
#include <algorithm>

#include "app/ketmo_doc.h"
#include "app/resource_art.h"
#include "view/ketmo_view.h"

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
  setWidget(view);
  setWindowIcon(ketmo::WorkAreaIcon());
  setWindowTitle(QString::fromStdString(view->m_title));
  document->AddFrame(this);
}

CChildFrame::~CChildFrame() { m_document->RemoveFrame(this); }

void CChildFrame::ActivateFrame(Qt::WindowState) { showMaximized(); }
