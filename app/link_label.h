#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QPoint;
class QWidget;

namespace ketmo {

// A colour as the link's callers give it: 0x00BBGGRR.
using ColorRef = std::uint32_t;
// As a hover colour: the desktop's highlight colour at the time it is set.
inline constexpr ColorRef kSystemHighlight = 0xFFFFFFFF;

// The one tool of a link's tooltip.
inline constexpr int kLinkToolId = 1;

QColor ColorFromRef(ColorRef color);
ColorRef RefFromColor(const QColor& color);

// What the user is told when a link cannot be opened, after the prefix: the
// text for the error number (the shell's numbers; 0 when a process could not
// be started).
std::string OpenErrorText(int error);

}  // namespace ketmo

// The tooltip of a link. Qt shows a widget's tooltip text while the pointer
// rests on it, so the one tool, which covers the whole control, is kept as
// the control's own tooltip.
class CLinkToolTip {
 public:
  bool Create(QWidget* owner);
  bool AddTool(int toolId, const QString& text);
  void UpdateTipText(const QString& text, int toolId);

 private:
  QPointer<QWidget> m_owner;
  int m_toolId = 0;
};

// A static text taken over as a hyperlink: drawn in link colours with an
// underlined font, highlighted while the pointer is over it, with a hand
// cursor and a tooltip naming its target, which it opens when clicked.
//
// The link does not own its window: SubclassWindow takes over a label that
// already exists (a dialog's control) by watching its events, as a window
// procedure would be replaced, and leaves it when the link ends.
class CLinkLabel : public QObject {
 public:
  CLinkLabel();
  ~CLinkLabel() override;
  CLinkLabel(const CLinkLabel&) = delete;
  CLinkLabel& operator=(const CLinkLabel&) = delete;

  // Takes over `window` (once); runs PreSubclassWindow. False for no window
  // or when a window is already taken.
  bool SubclassWindow(QLabel* window);
  // The label taken over, or nullptr.
  QLabel* Window() const { return m_window.data(); }

  virtual void SetTarget(const QString& target);
  virtual QString GetTarget() const;
  virtual void SetColors(ketmo::ColorRef normal, ketmo::ColorRef visited,
                         ketmo::ColorRef hover = ketmo::kSystemHighlight);
  virtual ketmo::ColorRef GetNormalColor() const;
  virtual ketmo::ColorRef GetVisitedColor() const;
  virtual ketmo::ColorRef GetHoverColor() const;
  virtual void SetVisited(int visited);
  virtual int GetVisited() const;
  // nullptr loads the default hand cursor.
  virtual void SetHandCursor(const QCursor* cursor);
  // nullptr while the link has no cursor of its own.
  virtual const QCursor* GetHandCursor() const;
  virtual void SetUnderline(int underline);
  virtual int GetUnderline() const;
  virtual void SetFitToText(int fitToText);
  virtual int GetFitToText() const;
  // Greater than 32 when the target was opened; else an error number for
  // ReportOpenError. The show state is the shell's; the desktop has no use for it.
  virtual int OpenTarget(const QString& target, int showCommand);
  virtual void ReportOpenError(int error);
  // The command the desktop registered for opening HTML documents, with its
  // placeholder: 0 and the command, or the system's error number.
  virtual long ReadRegistryDefault(std::string& command);

 protected:
  virtual void FitToText();
  virtual void LoadHandCursor();
  // The steps of taking over a label, run once its window is known.
  virtual void PreSubclassWindow();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ketmo::ColorRef CurrentColor() const;
  void Paint();
  void OnMouseMove(const QPoint& position);
  void OnClicked();
  void EndHover();
  void ApplyCursor();

  ketmo::ColorRef m_normalColor = 0x00FF0000;
  ketmo::ColorRef m_visitedColor = 0x008B1A55;
  ketmo::ColorRef m_hoverColor;
  int m_hovering = 0;
  int m_visited = 0;
  int m_underline = 1;
  int m_fitToText = 1;
  QString m_target;
  QFont m_font;
  std::optional<QCursor> m_handCursor;
  CLinkToolTip m_toolTip;

  QPointer<QLabel> m_window;
};
