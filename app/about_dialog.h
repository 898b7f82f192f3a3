#pragma once
// placeholder until the About dialog lands
#include "app/dialog_template.h"
class CAboutDialog : public CDialog {
 public:
  CAboutDialog() : CDialog(ketmo::kAboutTemplate) {}
};
