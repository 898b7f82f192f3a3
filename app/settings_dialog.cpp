/*
 * Carries four list indices between the dialog's fields and its drop-down lists. One flag sets the
 * direction for all four: saving reads the lists into the fields, otherwise the fields select the
 * entries.
 */
#include "app/settings_dialog.h"

#include <QComboBox>

namespace {

// An index outside the list, such as 5 in a list of five, clears the selection, and saving then
// yields -1. A control that is not a combo box leaves the field as it was.
void ExchangeIndex(QWidget* control, int32_t& field, bool save) {
  auto* combo = qobject_cast<QComboBox*>(control);
  if (!combo) return;
  if (save) {
    field = combo->currentIndex();
  } else {
    combo->setCurrentIndex(field >= 0 && field < combo->count() ? field : -1);
  }
}

}  // namespace

CSettingsDialog::CSettingsDialog(QWidget* parent) : CDialog(ketmo::kSettingsTemplate, parent) {}

bool CSettingsDialog::OnInitDialog() {
  // The lists are filled when the dialog opens, before the exchange selects
  // the current values.
  AddItems();
  return CDialog::OnInitDialog();
}

void CSettingsDialog::AddItems() {
  auto fill = [this](int id, auto& items) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo) return;
    // Keeps a second filling from doubling the entries.
    combo->clear();
    for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  };
  fill(ketmo::IDC_DISPLAY_MODE, ketmo::kDisplayModeItems);
  fill(ketmo::IDC_FACE_COLOR, ketmo::kColorItems);
  fill(ketmo::IDC_WIRE_COLOR, ketmo::kColorItems);
  fill(ketmo::IDC_BACK_COLOR, ketmo::kColorItems);
}

void CSettingsDialog::DoDataExchange(bool save) {
  ExchangeIndex(Control(ketmo::IDC_DISPLAY_MODE), m_displayModeIndex, save);
  ExchangeIndex(Control(ketmo::IDC_BACK_COLOR), m_backColorIndex, save);
  ExchangeIndex(Control(ketmo::IDC_WIRE_COLOR), m_wireColorIndex, save);
  ExchangeIndex(Control(ketmo::IDC_FACE_COLOR), m_faceColorIndex, save);
}
