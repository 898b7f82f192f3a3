#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "platform/status_bar.h"
#include "res/commands.h"
#include "view/ketmo_view.h"

// What one picture of the main window shows: the status bar's message, node
// and element panes as they were last painted, and the counts of the mesh the
// view drew last.
struct ShownFrame {
  std::string message;
  std::string nodes;
  std::string elements;
  int32_t drawnNodes = 0;
  int32_t drawnElements = 0;
};

// Follows every picture the main window puts on the screen: each time the
// window composes its widgets and the view's frame into a picture (the view's
// frameSwapped), `shown` gets what that picture holds. A pane painted at once
// by itself makes a picture of its own, beside the view's last frame.
class ShownFrames : public QObject {
 public:
  ShownFrames(CKetmoView* view, std::function<void(const ShownFrame&)> shown) : m_view(view), m_shown(std::move(shown)) {
    const int indicators[] = {0, ID_INDICATOR_NODES, ID_INDICATOR_ELEMENTS};
    for (QLabel* label : g_pStatusBar->findChildren<QLabel*>()) {
      for (int i = 0; i < 3; ++i) {
        if (label->text() == g_pStatusBar->GetPaneText(g_pStatusBar->CommandToIndex(indicators[i]))) m_panes[i] = label;
      }
    }
    for (QLabel* pane : m_panes) {
      if (pane) pane->installEventFilter(this);
    }
    view->installEventFilter(this);
    // What is on the screen now: the window has rested since its last change.
    Take(m_panes[0], m_frame.message);
    Take(m_panes[1], m_frame.nodes);
    Take(m_panes[2], m_frame.elements);
    m_frame.drawnNodes = view->m_model.nodeCount;
    m_frame.drawnElements = view->m_model.elementCount;
    m_connection = connect(view, &QOpenGLWidget::frameSwapped, this, [this] {
      ++m_pictures;
      m_shown(m_frame);
    });
  }
  ~ShownFrames() override {
    disconnect(m_connection);
    for (QLabel* pane : m_panes) {
      if (pane) pane->removeEventFilter(this);
    }
    m_view->removeEventFilter(this);
  }

  bool FoundPanes() const { return m_panes[0] && m_panes[1] && m_panes[2]; }
  int Pictures() const { return m_pictures; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (watched == m_view) {
      m_frame.drawnNodes = m_view->m_model.nodeCount;
      m_frame.drawnElements = m_view->m_model.elementCount;
    }
    std::string* texts[] = {&m_frame.message, &m_frame.nodes, &m_frame.elements};
    for (int i = 0; i < 3; ++i) {
      if (watched == m_panes[i]) Take(m_panes[i], *texts[i]);
    }
    return false;
  }

 private:
  static void Take(const QLabel* pane, std::string& text) {
    if (pane) text = pane->text().toStdString();
  }

  CKetmoView* m_view;
  std::function<void(const ShownFrame&)> m_shown;
  QLabel* m_panes[3] = {nullptr, nullptr, nullptr};
  ShownFrame m_frame;
  int m_pictures = 0;
  QMetaObject::Connection m_connection;
};
