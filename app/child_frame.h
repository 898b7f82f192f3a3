#pragma once

#include <QMdiSubWindow>

class CKetmoDoc;
class CKetmoView;

// A work area: one view on a document, always shown maximised; its caption
// is written by the view (the view's title).
class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(CKetmoDoc* document, CKetmoView* view);
  ~CChildFrame() override;

  // Shows the frame; whatever was asked, it is shown maximised.
  void ActivateFrame(Qt::WindowState ignored = Qt::WindowNoState);

  CKetmoDoc* Document() const { return m_document; }
  CKetmoView* View() const { return m_view; }

 private:
  CKetmoDoc* m_document;
  CKetmoView* m_view;
};
