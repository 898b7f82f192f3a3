#include "view/read_with_progress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <new>

#include "mesh/mesh_model.h"
#include "platform/status_bar.h"
#include "res/strings.h"

namespace ketmo {
namespace {

constexpr int kDefaultDelayMs = 500;
constexpr int kRefreshMs = 100;

int g_delayMs = kDefaultDelayMs;
std::function<void(ReadObserver&)> g_beforeRead;

// Passes the share done to the window and the user's Escape to the readers.
class ProgressRecord : public ReadObserver {
 public:
  bool Continue(double doneShare) override {
    m_percent.store(int(doneShare * 100.0), std::memory_order_relaxed);
    return !m_stopAsked.load(std::memory_order_relaxed);
  }
  int Percent() const { return m_percent.load(std::memory_order_relaxed); }
  void AskToStop() { m_stopAsked.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<int> m_percent{0};
  std::atomic<bool> m_stopAsked{false};
};

// Holds back the input of every window of the program while it lives; Escape
// asks the read to stop.
int g_inputHolds = 0;

class InputHold : public QObject {
 public:
  explicit InputHold(ProgressRecord& record) : m_record(record) {
    QCoreApplication::instance()->installEventFilter(this);
    ++g_inputHolds;
  }
  ~InputHold() override {
    QCoreApplication::instance()->removeEventFilter(this);
    --g_inputHolds;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Taken as a key of the focus window, so that no shortcut fires and
        // the key arrives here as a key press.
        event->accept();
        return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_record.AskToStop();
        return true;
      case QEvent::Close:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return event->isInputEvent();
    }
  }

 private:
  ProgressRecord& m_record;
};

// The out-of-memory message of a read on the worker thread, kept until the
// read has ended: message boxes belong to the window thread.
std::atomic<const char*> g_heldMessage{nullptr};
void HoldOutOfMemoryMessage(const char* text) { g_heldMessage.store(text); }

void ShowProgress(int percent) {
  if (!g_pStatusBar) return;
  char text[64];
  std::snprintf(text, sizeof text, text::kReadingFormat, percent);
  g_pStatusBar->SetPaneText(0, QString::fromUtf8(text));
}

}  // namespace

struct BackgroundRead::State {
  ProgressRecord record;
  QEventLoop loop;
  MeshMessageHandler shownHandler = nullptr;
  std::unique_ptr<InputHold> hold;
  std::future<int> result;
  bool finished = false;

  // Gives the out-of-memory handler and the input back; the read has ended.
  void EndHold() {
    hold.reset();
    SetOutOfMemoryHandler(shownHandler);
    finished = true;
  }
};

BackgroundRead::BackgroundRead(MeshRead read) : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  state.hold = std::make_unique<InputHold>(state.record);
  state.shownHandler = SetOutOfMemoryHandler(&HoldOutOfMemoryMessage);
  g_heldMessage.store(nullptr);
  state.result = std::async(std::launch::async, [&state, read = std::move(read)] {
    // Wakes the window thread however the read ends.
    struct WakeWindow {
      QEventLoop& loop;
      ~WakeWindow() { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); }
    } wake{state.loop};
    TakeStepBeforeRead(state.record);
    try {
      return read(&state.record);
    } catch (const std::bad_alloc&) {
      HoldOutOfMemoryMessage(text::kOutOfMemory);
      return 1;
    }
  });
}

BackgroundRead::~BackgroundRead() {
  if (m_state->finished) return;
  m_state->record.AskToStop();
  m_state->result.wait();
  m_state->EndHold();
  g_heldMessage.store(nullptr);
}

int BackgroundRead::Finish() {
  State& state = *m_state;
  if (state.result.wait_for(std::chrono::milliseconds(g_delayMs)) != std::future_status::ready) {
    const QString idleText = g_pStatusBar ? g_pStatusBar->GetPaneText(0) : QString();
    if (g_pStatusBar) g_pStatusBar->clearMessage();
    ShowProgress(state.record.Percent());
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] { ShowProgress(state.record.Percent()); });
    refresh.start(kRefreshMs);
    if (state.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) state.loop.exec();
    if (g_pStatusBar) g_pStatusBar->SetPaneText(0, idleText);
  }
  const int outcome = state.result.get();
  state.EndHold();
  if (const char* message = g_heldMessage.exchange(nullptr)) state.shownHandler(message);
  return outcome;
}

bool ReadHoldsInput() { return g_inputHolds > 0; }

int ProgressDelayMilliseconds() { return g_delayMs; }

void TakeStepBeforeRead(ReadObserver& observer) {
  if (g_beforeRead) g_beforeRead(observer);
}

int ReadWithProgress(const MeshRead& read) { return BackgroundRead(read).Finish(); }

void SetProgressDelayForTesting(int milliseconds) { g_delayMs = milliseconds < 0 ? kDefaultDelayMs : milliseconds; }

void SetBeforeReadForTesting(std::function<void(ReadObserver&)> step) { g_beforeRead = std::move(step); }

}  // namespace ketmo
