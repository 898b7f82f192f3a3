/*
 * Makes an existing label act as a hyperlink by filtering its events. Taking over the label
 * settles its target, text and font before it is sized, then adds the cursor and tooltip. Mouse
 * moves switch the hover state, which selects the paint colour and holds the mouse grab; a left
 * release inside the label opens the target. Opening tries the desktop's URL handler, then the
 * registered HTML command, and the result either marks the link visited or leads to an error
 * message. Setters also work before a label is taken over: they store values that the takeover
 * applies.
 */
#include "app/link_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "app/link_command_line.h"
#include "platform/desktop_services.h"
#include "res/link_texts.h"

namespace ketmo {

namespace {

// The shell's results: above 32 is success; the rest are its error numbers.
constexpr int kOpened = 33;
constexpr int kNoAssociation = 31;
constexpr int kOutOfResources = 0;
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;

// The active group is asked for, so the colour is the same while the window is inactive.
QColor HighlightColor() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight); }

}  // namespace

// Red sits in the lowest byte: 0x008B1A55 gives red 0x55, green 0x1A and blue 0x8B. The top byte
// is ignored.
QColor ColorFromRef(ColorRef color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Alpha is dropped and the top byte stays 0, so the result cannot equal kSystemHighlight.
ColorRef RefFromColor(const QColor& color) {
  const QRgb rgb = color.rgb();
  return ColorRef(qRed(rgb)) | ColorRef(qGreen(rgb)) << 8 | ColorRef(qBlue(rgb)) << 16;
}

std::string OpenErrorText(int error) {
  for (const text::OpenError& known : text::kOpenErrors) {
    if (known.number == error) return known.text;
  }
  // Numbers missing from the table still give a readable message that names them.
  return "Unknown Error (" + std::to_string(error) + ") occurred.";
}

}  // namespace ketmo

using ketmo::ColorRef;

// --- the tooltip ---

bool CLinkToolTip::Create(QWidget* owner) {
  m_owner = owner;
  return owner != nullptr;
}

bool CLinkToolTip::AddTool(int toolId, const QString& text) {
  if (!m_owner) return false;
  m_toolId = toolId;
  m_owner->setToolTip(text);
  return true;
}

void CLinkToolTip::UpdateTipText(const QString& text, int toolId) {
  // An id other than the one given to AddTool changes nothing.
  if (m_owner && toolId == m_toolId) m_owner->setToolTip(text);
}

// --- the link ---

CLinkLabel::CLinkLabel() : m_hoverColor(ketmo::RefFromColor(ketmo::HighlightColor())) {}

CLinkLabel::~CLinkLabel() {
  // The label may have been destroyed first; the QPointer is then null and there is nothing to
  // undo.
  if (!m_window) return;
  m_window->removeEventFilter(this);
  // A grab left in place would keep sending the mouse to a label that no longer reacts as a link.
  if (QWidget::mouseGrabber() == m_window) m_window->releaseMouse();
}

bool CLinkLabel::SubclassWindow(QLabel* window) {
  if (!window || m_window) return false;
  // Set before PreSubclassWindow, which uses the label without checking it.
  m_window = window;
  PreSubclassWindow();
  return true;
}

void CLinkLabel::PreSubclassWindow() {
  // A static reports the pointer only once it is asked to: from now on every
  // move, click and paint of the label comes here first.
  m_window->setMouseTracking(true);
  m_window->installEventFilter(this);

  // Target and text stand in for each other: a target set earlier is kept, otherwise the text
  // becomes the target, and an empty label then shows the target.
  if (m_target.isEmpty()) m_target = m_window->text();
  if (m_window->text().isEmpty()) m_window->setText(m_target);

  // FitToText measures with m_font, so the underlined font has to be ready before the label is
  // sized.
  m_font = m_window->font();
  m_font.setUnderline(m_underline != 0);
  m_window->setFont(m_font);
  // The dialog's background shows through.
  m_window->setAutoFillBackground(false);

  FitToText();
  LoadHandCursor();

  m_toolTip.Create(m_window);
  m_toolTip.AddTool(ketmo::kLinkToolId, m_target);
}

void CLinkLabel::SetTarget(const QString& target) {
  m_target = target;
  // Without a label the target is only stored; PreSubclassWindow gives it to the tooltip later.
  if (!m_window) return;
  FitToText();
  m_toolTip.UpdateTipText(target, ketmo::kLinkToolId);
}

QString CLinkLabel::GetTarget() const { return m_target; }

void CLinkLabel::SetColors(ColorRef normal, ColorRef visited, ColorRef hover) {
  m_normalColor = normal;
  m_visitedColor = visited;
  // Resolved here, so GetHoverColor returns a real colour and a later palette change does not
  // alter it.
  m_hoverColor = hover == ketmo::kSystemHighlight ? ketmo::RefFromColor(ketmo::HighlightColor()) : hover;
  if (m_window) m_window->update();
}

ColorRef CLinkLabel::GetNormalColor() const { return m_normalColor; }
ColorRef CLinkLabel::GetVisitedColor() const { return m_visitedColor; }
ColorRef CLinkLabel::GetHoverColor() const { return m_hoverColor; }

void CLinkLabel::SetVisited(int visited) {
  m_visited = visited;
  if (m_window) m_window->update();
}

int CLinkLabel::GetVisited() const { return m_visited; }

void CLinkLabel::SetHandCursor(const QCursor* cursor) {
  if (cursor) {
    m_handCursor = *cursor;
    ApplyCursor();
  } else {
    // Emptied first because LoadHandCursor returns at once while a cursor is held.
    m_handCursor.reset();
    LoadHandCursor();
  }
}

// Points into the link's own copy, so it must not outlive the link or be kept across
// SetHandCursor.
const QCursor* CLinkLabel::GetHandCursor() const { return m_handCursor ? &*m_handCursor : nullptr; }

void CLinkLabel::SetUnderline(int underline) {
  m_underline = underline;
  if (!m_window) return;
  // Read again from the label, so that other font changes made to it meanwhile survive.
  m_font = m_window->font();
  m_font.setUnderline(m_underline != 0);
  m_window->setFont(m_font);
  m_window->update();
}

int CLinkLabel::GetUnderline() const { return m_underline; }

void CLinkLabel::SetFitToText(int fitToText) {
  m_fitToText = fitToText;
  if (m_window) FitToText();
}

int CLinkLabel::GetFitToText() const { return m_fitToText; }

void CLinkLabel::FitToText() {
  // Exactly 1 turns fitting on; any other value leaves the geometry as it is.
  if (!m_window || m_fitToText != 1) return;
  const QRect place = m_window->geometry();
  const QFontMetrics metrics(m_font);
  const int cx = metrics.horizontalAdvance(m_window->text());
  const int cy = metrics.height();
  // Edges as the control's rectangle has them: right and bottom just outside.
  int left = place.x();
  int top = place.y();
  int right = place.x() + place.width();
  int bottom = place.y() + place.height();
  const Qt::Alignment alignment = m_window->alignment();
  if (alignment & Qt::AlignVCenter) {
    // Taken off both edges to keep the centre: height 20 with text height 14 gives margin 3 and a
    // new height of 14.
    const int margin = (place.height() - cy) / 2;
    top += margin;
    bottom -= margin;
  } else {
    bottom = top + cy;
  }
  if (alignment & Qt::AlignHCenter) {
    // Negative when the text is wider than the label, which then grows on both sides: width 40
    // with text width 60 gives -10 and a new width of 60.
    const int margin = (place.width() - cx) / 2;
    left += margin;
    right -= margin;
  } else if (alignment & Qt::AlignRight) {
    // The right edge stays and the left one moves.
    left = right - cx;
  } else {
    right = left + cx;
  }
  m_window->setGeometry(left, top, right - left, bottom - top);
}

void CLinkLabel::LoadHandCursor() {
  if (m_handCursor) return;
  // The pointing hand of the desktop's cursor theme stands for the help
  // program's hand; it is always there.
  m_handCursor = QCursor(Qt::PointingHandCursor);
  ApplyCursor();
}

void CLinkLabel::ApplyCursor() {
  if (!m_window) return;
  if (m_handCursor) {
    m_window->setCursor(*m_handCursor);
  } else {
    m_window->unsetCursor();
  }
}

int CLinkLabel::OpenTarget(const QString& target, int /*showCommand*/) {
  const std::string file = target.toStdString();
  // The desktop's own handler for the link comes first; when it has none,
  // that is the shell's "no association".
  if (ketmo::Desktop().OpenUrl(file)) return ketmo::kOpened;
  const int shellResult = ketmo::kNoAssociation;

  std::string command;
  // With no registered command the first failure, 31, is what the caller reports.
  if (ReadRegistryDefault(command) != ketmo::kErrorSuccess) return shellResult;
  return ketmo::Desktop().StartProcess(ketmo::HandlerArguments(command, file)) ? ketmo::kOpened
                                                                               : ketmo::kOutOfResources;
}

long CLinkLabel::ReadRegistryDefault(std::string& command) {
  // Only a command that was actually found reaches the caller.
  std::string found;
  if (!ketmo::Desktop().ReadHtmlHandlerCommand(found)) return ketmo::kErrorFileNotFound;
  command = found;
  return ketmo::kErrorSuccess;
}

void CLinkLabel::ReportOpenError(int error) {
  // The message box takes the pointer: the link no longer follows it.
  EndHover();
  const std::string text = ketmo::text::kOpenErrorPrefix + ketmo::OpenErrorText(error);
  ketmo::Desktop().ShowMessage(m_window ? m_window->window() : nullptr, text, ketmo::MessageIcon::Warning,
                               ketmo::MessageButtons::Ok);
}

ColorRef CLinkLabel::CurrentColor() const {
  // Hovering wins over visited.
  if (m_hovering == 1) return m_hoverColor;
  return m_visited == 1 ? m_visitedColor : m_normalColor;
}

bool CLinkLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::Paint:
      Paint();
      // Keeps the event from the label, which would otherwise draw its own text over the link's.
      return true;
    case QEvent::MouseMove:
      OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Taken, so that the release comes back here.
      return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // Releasing outside the label cancels the click, but the event is still taken.
      if (m_window->rect().contains(mouse->position().toPoint())) OnClicked();
      return true;
    }
    case QEvent::Hide:
      // A hidden control cannot keep the mouse.
      EndHover();
      return false;
    default:
      return false;
  }
}

void CLinkLabel::Paint() {
  // Only the text, in the colour of the link's state: no background.
  QPainter painter(m_window);
  painter.setFont(m_window->font());
  painter.setPen(ketmo::ColorFromRef(CurrentColor()));
  painter.drawText(m_window->contentsRect(), int(m_window->alignment()), m_window->text());
}

void CLinkLabel::OnMouseMove(const QPoint& position) {
  if (m_hovering == 0) {
    // Set before the repaint, which draws at once and picks its colour from this state.
    m_hovering = 1;
    m_window->repaint();
    // Holding the mouse brings the move that leaves the control here too.
    m_window->grabMouse();
  } else if (!m_window->rect().contains(position)) {
    m_hovering = 0;
    m_window->releaseMouse();
    m_window->repaint();
  }
}

void CLinkLabel::EndHover() {
  if (m_hovering == 0 || !m_window) return;
  m_hovering = 0;
  // The grab may already have passed to another widget, and that one must not lose it.
  if (QWidget::mouseGrabber() == m_window) m_window->releaseMouse();
  m_window->update();
}

void CLinkLabel::OnClicked() {
  const int result = OpenTarget(m_target, 5);
  // Results above 32 mean opened, so a failed attempt also clears an earlier visited mark.
  m_visited = result > 32 ? 1 : 0;
  if (result <= 32) {
    ketmo::Desktop().Beep();
    ReportOpenError(result);
  } else {
    // Goes through the virtual setter, which also schedules the repaint in the new colour.
    SetVisited(1);
  }
}
