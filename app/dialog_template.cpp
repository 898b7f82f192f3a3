/*
 * Builds a fixed-size Qt dialog from a template whose measures are in dialog units. The
 * constructor sets the font first, derives the two base units from it, and then uses them to size
 * the window and place the controls. The controls are kept with their ids so that Control() can
 * find them later. DoModal() fills the dialog through OnInitDialog() before the modal loop, and
 * accept() copies the values back through DoDataExchange(), which derived dialogs override.
 */
#include "app/dialog_template.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/desktop_services.h"
#include "res/strings.h"

namespace {

// The letters whose mean width defines a font's average character width.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Rounds to the nearest integer, halves away from zero: 5 * 6 / 4 is (30 + 2) / 4 = 8, and -5
// gives -8. The product is 64-bit so that it cannot overflow before the division. The rounding
// expects a positive denominator.
int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return int((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

}  // namespace

QFont CDialog::TemplateFont(const ketmo::DialogTemplate& layout) {
  QFont font;
  const QString face = QString::fromUtf8(layout.fontFace);
  if (QFontDatabase::hasFamily(face)) {
    font.setFamily(face);
  } else {
    font.setFamilies({QString::fromUtf8(ketmo::kFallbackFontFace), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
  }
  font.setPointSize(layout.fontPoints);
  return font;
}

CDialog::CDialog(const ketmo::DialogTemplate& layout, QWidget* parent)
    // Without a parent the dialog belongs to the active window, as a modal
    // dialog of the program should.
    : QDialog(parent ? parent : QApplication::activeWindow()) {
  setWindowTitle(QString::fromUtf8(layout.caption));
  // Popup with caption and system menu, modal frame: no help button, no resizing.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Must come before the metrics below, which measure the dialog's own font; the child controls
  // inherit it as well.
  setFont(TemplateFont(layout));
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
  // The mean width of the 52 letters, rounded: a text 390 pixels wide gives 390 / 26 = 15, then
  // (15 + 1) / 2 = 8. The lower bound of 1 keeps the layout from collapsing when a font reports no
  // width.
  m_baseX = std::max(1, (textWidth / 26 + 1) / 2);
  m_baseY = std::max(1, metrics.height());
  const QRect client = DialogUnitsToPixels(0, 0, layout.width, layout.height);
  setFixedSize(client.size());
  CreateControls(layout);
}

// With base units 7 and 15, a 50 x 14 control becomes 88 x 26 pixels (87.5 and 26.25 rounded).
// Valid only once both base units are set.
QRect CDialog::DialogUnitsToPixels(int x, int y, int width, int height) const {
  return QRect(MulDiv(x, m_baseX, 4), MulDiv(y, m_baseY, 8), MulDiv(width, m_baseX, 4), MulDiv(height, m_baseY, 8));
}

// Creates the widgets in template order, which is also Qt's default tab order. The dialog owns
// them as their parent; m_controls only refers to them.
void CDialog::CreateControls(const ketmo::DialogTemplate& layout) {
  using ketmo::ControlKind;
  for (const ketmo::DialogControl& control : layout.controls) {
    const QString text = QString::fromUtf8(control.text);
    QRect place = DialogUnitsToPixels(control.x, control.y, control.width, control.height);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::DefaultButton:
      case ControlKind::Button: {
        auto* button = new QPushButton(text, this);
        button->setDefault(control.kind == ControlKind::DefaultButton);
        // Qt makes buttons in a dialog auto-default, so a focused one would take over the Enter
        // key; this leaves Enter to the template's default button.
        button->setAutoDefault(control.kind == ControlKind::DefaultButton);
        // The connection calls the virtual accept(), so OK runs the exchange before closing.
        if (control.id == ketmo::IDOK) connect(button, &QPushButton::clicked, this, &QDialog::accept);
        if (control.id == ketmo::IDCANCEL) connect(button, &QPushButton::clicked, this, &QDialog::reject);
        widget = button;
        break;
      }
      case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, this);
        group->setFocusPolicy(Qt::NoFocus);
        widget = group;
        break;
      }
      case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        // The template's height includes the dropped-down list; the closed box
        // is as high as the font needs.
        const int closedHeight = combo->sizeHint().height();
        // Needs the template's full height, so it is taken before place shrinks to the closed box.
        // With 120 in all, 24 closed and a 16 pixel font, the list shows 96 / 16 = 6 rows.
        const int listHeight = place.height() - closedHeight;
        place.setHeight(closedHeight);
        combo->setMaxVisibleItems(std::max(1, listHeight / std::max(1, QFontMetrics(font()).height())));
        widget = combo;
        break;
      }
      case ControlKind::Static:
      case ControlKind::StaticNoPrefix: {
        auto* label = new QLabel(text, this);
        // Otherwise QLabel guesses the format and would render text that looks like markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case ControlKind::Icon: {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // An icon control takes the size of its icon; only its corner counts.
        place.setSize(QSize(32, 32));
        m_icon = label;
        widget = label;
        break;
      }
    }
    // Placed after the switch because combo boxes and icons adjust place there. A new control kind
    // needs a case that sets widget.
    widget->setGeometry(place);
    m_controls.emplace_back(control.id, widget);
  }
}

// Several controls may carry -1, the id of those without one, so it never matches. For a repeated
// id the first in template order is returned.
QWidget* CDialog::Control(int id) const {
  for (const auto& [controlId, widget] : m_controls) {
    if (controlId == id && id != -1) return widget;
  }
  return nullptr;
}

int CDialog::DoModal() {
  // Called here and not in the constructor, where a derived class's override would not run yet. An
  // override that sets the focus itself returns false, or the OK button takes it.
  if (OnInitDialog()) {
    if (QWidget* ok = Control(ketmo::IDOK)) ok->setFocus();
  }
  const int result = ketmo::Desktop().RunDialog(*this);
  // Any result but Accepted, such as closing the window, counts as Cancel.
  return result == QDialog::Accepted ? ketmo::IDOK : ketmo::IDCANCEL;
}

// Copies out while the dialog is still open. Cancelling does not pass through here, so the fields
// keep their old values.
void CDialog::accept() {
  DoDataExchange(true);
  QDialog::accept();
}

bool CDialog::OnInitDialog() {
  DoDataExchange(false);
  return true;
}

// The base class has no fields to exchange; a derived dialog overrides this for both directions.
void CDialog::DoDataExchange(bool) {}
