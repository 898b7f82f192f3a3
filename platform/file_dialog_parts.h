#pragma once

#include <QFileDialog>
#include <QString>

class QTreeView;

namespace ketmo {

// A dialog for one file that takes a name typed with quotes as typed:
// QFileDialog reads such a line as a list of quoted names and keeps one of
// them ('my "q" name.stl' became "q").
class OneFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The typed name in the folder shown (a typed absolute path stays as it
  // is); empty when the dialog chose in its own way.
  const QString& TypedPath() const { return m_typedPath; }

  void accept() override;

 private:
  QString m_typedPath;
};

// Shows the dialog's types, sizes and dates as a Japanese desktop writes
// them, in columns wide enough for them (QFileSystemModel writes them in the
// system's language, and at the dialog's own first size they were cut in the
// middle).
void ShowFileDetailsInJapanese(QFileDialog& dialog);

}  // namespace ketmo
