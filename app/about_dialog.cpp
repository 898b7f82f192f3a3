#include "app/about_dialog.h"

#include <QLabel>

#include "app/resource_art.h"
#include "res/about_settings.h"

namespace {

// Binds a static of the dialog to its link at the first exchange; later
// exchanges find it bound.
void DDX_Control(CDialog& dialog, int id, CLinkLabel& link) {
  if (link.Window()) return;
  link.SubclassWindow(qobject_cast<QLabel*>(dialog.Control(id)));
}

}  // namespace

CAboutDialog::CAboutDialog() : CDialog(ketmo::kAboutTemplate) {
  if (QLabel* icon = IconControl()) icon->setPixmap(ketmo::ApplicationIconPixmap(32));
}

void CAboutDialog::DoDataExchange(bool save) {
  CDialog::DoDataExchange(save);
  DDX_Control(*this, ketmo::IDC_LINK_WEB, m_webLink);
  DDX_Control(*this, ketmo::IDC_LINK_MAIL, m_mailLink);
}

bool CAboutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The shown texts are not the targets: the web page's full address, and a
  // mail link that opens the mail program.
  m_webLink.SetTarget(QString::fromUtf8(ketmo::kAboutWebTarget));
  m_mailLink.SetTarget(QStringLiteral("mailto:") + QString::fromUtf8(ketmo::kAboutMailAddress));
  return true;
}
