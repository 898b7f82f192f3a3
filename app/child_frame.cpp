#include "app/child_frame.h"

#include "app/ketmo_doc.h"
#include "app/resource_art.h"
#include "view/ketmo_view.h"

CChildFrame::CChildFrame(CKetmoDoc* document, CKetmoView* view) : m_document(document), m_view(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  setWindowIcon(ketmo::WorkAreaIcon());
  setWindowTitle(QString::fromStdString(view->m_title));
  document->AddFrame(this);
}

CChildFrame::~CChildFrame() { m_document->RemoveFrame(this); }

void CChildFrame::ActivateFrame(Qt::WindowState) { showMaximized(); }
