#pragma once

#include "app/dialog_template.h"
#include "app/link_label.h"

// The About box: icon, version line, copyright and two links, one to the
// web page and one to the mail address.
class CAboutDialog : public CDialog {
 public:
  CAboutDialog();

  CLinkLabel m_webLink;
  CLinkLabel m_mailLink;

 protected:
  void DoDataExchange(bool save) override;
  bool OnInitDialog() override;
};
