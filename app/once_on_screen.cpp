#include "app/once_on_screen.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

// A child of the window: the action goes with it.
class OnScreenWait : public QObject {
 public:
  OnScreenWait(QWidget& window, std::chrono::milliseconds fallback, std::function<void()> action)
      : QObject(&window), m_window(window), m_action(std::move(action)) {
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
      RunSoon();
      return;
    }
    handle->installEventFilter(this);
    QTimer::singleShot(fallback, this, [this] { Run(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) RunSoon();
    return false;
  }

 private:
  // The filter sees the exposure before the window paints its first frame
  // for it: the action comes after that frame.
  void RunSoon() {
    QTimer::singleShot(0, this, [this] { Run(); });
  }

  void Run() {
    if (!m_action) return;
    const std::function<void()> action = std::exchange(m_action, nullptr);
    // The whole frame that carries the title bar, before the action can
    // open a modal box.
    m_window.repaint();
    deleteLater();
    action();
  }

  QWidget& m_window;
  std::function<void()> m_action;
};

}  // namespace

void RunOnceOnScreen(QWidget& window, std::chrono::milliseconds fallback, std::function<void()> action) {
  new OnScreenWait(window, fallback, std::move(action));
}
