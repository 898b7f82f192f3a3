#pragma once

#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;

// The main frame's status bar: a message pane that shows the idle text while
// no prompt is shown, then one pane per indicator, each as wide as its
// indicator's initial text. Panes are found by indicator id and written by
// index, as the views expect.
class CStatusBar : public QStatusBar {
 public:
  struct Indicator {
    int id;              // 0: the message pane
    QString initialText;  // the pane's text and width; the idle text for the message pane
  };

  explicit CStatusBar(QWidget* parent = nullptr);

  // Builds the panes; the first indicator is the message pane.
  bool SetIndicators(const std::vector<Indicator>& indicators);
  // Index of the pane of an indicator id, or -1.
  int CommandToIndex(int id) const;
  // Sets a pane's text and repaints it at once, unless a PanesWithNextPaint
  // holds the repaint back.
  bool SetPaneText(int index, const QString& text);
  QString GetPaneText(int index) const;
  // What the message pane shows now: a prompt, or the idle text.
  QString MessageText() const;
  // The message pane's idle text, shown whenever no prompt is; a prompt shown
  // now keeps its place until it is cleared.
  bool SetIdleText(const QString& text) { return SetPaneText(0, text); }
  QString IdleText() const { return GetPaneText(0); }

 private:
  friend class PanesWithNextPaint;

  std::vector<int> m_ids;
  std::vector<QLabel*> m_panes;
  int m_repaintHolds = 0;
};

// The status bar of the main frame, through which the views write their
// counts; set when the main frame is built, cleared when it goes.
extern CStatusBar* g_pStatusBar;

// While one lives, the texts set on g_pStatusBar's panes wait for the
// window's next paint instead of being painted at once, so that they appear
// together and in the same picture as whatever else that paint draws: a
// view's first frame of a new mesh with its counts.
class PanesWithNextPaint {
 public:
  PanesWithNextPaint();
  ~PanesWithNextPaint();
  PanesWithNextPaint(const PanesWithNextPaint&) = delete;
  PanesWithNextPaint& operator=(const PanesWithNextPaint&) = delete;

 private:
  QPointer<CStatusBar> m_bar;
};
