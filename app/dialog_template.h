#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>

class QLabel;

#include "res/dialogs.h"

// The program's dialogs, built from their templates in res/: positions and
// sizes in dialog units, converted with the template font's average character
// size (x: width / 4, y: height / 8).
class CDialog : public QDialog {
 public:
  explicit CDialog(const ketmo::DialogTemplate& layout, QWidget* parent = nullptr);

  // Runs the dialog modally through the desktop services: the initialisation
  // first, then the modal loop. 1 (IDOK) for OK, 2 (IDCANCEL) otherwise.
  int DoModal();

  // OK: the exchange out of the dialog, then the dialog closes with IDOK.
  void accept() override;

  // The control created for a template id (1 OK, 2 Cancel, or the control's
  // own id), or nullptr.
  QWidget* Control(int id) const;
  // The template's icon control (it has no id), or nullptr.
  QLabel* IconControl() const { return m_icon; }

  // Pixels of a rectangle given in dialog units, for this dialog's font.
  QRect DialogUnitsToPixels(int x, int y, int width, int height) const;

  // The font of the dialog templates: the template's face where the desktop
  // has it, else the desktop's Japanese sans-serif, at 9 point.
  static QFont TemplateFont(const ketmo::DialogTemplate& layout);

 protected:
  // Runs the exchange into the dialog; true leaves the focus to the first tab stop.
  virtual bool OnInitDialog();
  // Copies the fields into the controls (save false) or back (save true).
  virtual void DoDataExchange(bool save);

 private:
  void CreateControls(const ketmo::DialogTemplate& layout);

  QLabel* m_icon = nullptr;
  int m_baseX = 1;
  int m_baseY = 1;
  std::vector<std::pair<int, QWidget*>> m_controls;
};
