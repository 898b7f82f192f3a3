#pragma once

#include <QMdiSubWindow>

class CKetmoDoc;
class CKetmoView;

namespace ketmo {

// How far each cascaded work area stands down and to the right of the one
// behind it: a title bar and the frame around it, in the widget's style.
int CascadeStep(const QWidget* widget);
// The top left corner of the index-th of cascaded work areas of one size in
// an area; steps that would push a window past the area start again at the
// top left.
QPoint CascadePlace(QSize area, QSize size, int step, int index);

}  // namespace ketmo

// A work area: one view on a document, shown maximised when it opens; its
// caption is written by the view (the view's title).
class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(CKetmoDoc* document, CKetmoView* view);
  ~CChildFrame() override;

  // Shows the frame; whatever was asked, it is shown maximised.
  void ActivateFrame(Qt::WindowState ignored = Qt::WindowNoState);

  CKetmoDoc* Document() const { return m_document; }
  CKetmoView* View() const { return m_view; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Gives a frame that has only ever been maximised a size and place of its
  // own: two thirds of the area, where Cascade would put it.
  void PlaceFirstNormal();

  CKetmoDoc* m_document;
  CKetmoView* m_view;
  bool m_placed = false;
};
