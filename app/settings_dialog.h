#pragma once

#include <cstdint>

#include "app/dialog_template.h"

// The display mode and the face, wire and background colours of one work
// area, each chosen from a fixed list; each field is the selected index, -1
// for none.
class CSettingsDialog : public CDialog {
 public:
  explicit CSettingsDialog(QWidget* parent = nullptr);

  int32_t m_displayModeIndex = -1;
  int32_t m_backColorIndex = -1;
  int32_t m_wireColorIndex = -1;
  int32_t m_faceColorIndex = -1;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;

 private:
  void AddItems();
};
