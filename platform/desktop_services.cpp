// Message boxes, file dialogs and modal dialogs on the user's desktop.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_dialog_parts.h"
#include "platform/path_parts.h"
#include "platform/real_desktop.h"
#include "res/strings.h"

namespace ketmo {

namespace {

RealDesktop g_realDesktop;
DesktopServices* g_services = nullptr;

QString FilterText(const FileFilter& filter) {
  // Qt lists patterns separated by blanks.
  return QString::fromUtf8(filter.name) + " (" + QString::fromUtf8(filter.pattern).replace(';', ' ') + ")";
}

// The 1-based number of the chosen filter; the dialog names it by its full
// text or, since it hides the patterns, by its name alone.
int ChosenFilter(const FileDialogRequest& request, const QStringList& fullTexts, const QString& selected) {
  for (qsizetype i = 0; i < fullTexts.size(); ++i) {
    if (selected == fullTexts[i] || selected == QString::fromUtf8(request.filters[size_t(i)].name)) return int(i) + 1;
  }
  return 0;
}

// The file a save command will write for the chosen name and filter.
std::string PathToBeWritten(const FileDialogRequest& request, const std::string& chosen, int filterIndex) {
  if (filterIndex < 1 || size_t(filterIndex) > request.filterExtensions.size()) return chosen;
  const std::string& extension = request.filterExtensions[size_t(filterIndex) - 1];
  if (extension.empty()) return chosen;
  return WithExtension(chosen, extension);
}

}  // namespace

DesktopServices& Desktop() { return g_services ? *g_services : g_realDesktop; }

DesktopServices* SetDesktopServices(DesktopServices* services) {
  DesktopServices* previous = g_services;
  g_services = services;
  return previous;
}

MessageAnswer RealDesktop::ShowMessage(QWidget* owner, const std::string& text, MessageIcon icon,
                                       MessageButtons buttons) {
  // For scripts that drive the program from outside: the text of every box
  // on standard error, since a window's caption is all the display tells them.
  if (const char* log = std::getenv("KETMO_LOG_MESSAGES"); log && std::strcmp(log, "1") == 0) {
    std::fprintf(stderr, "ketmo: message: %s\n", text.c_str());
    std::fflush(stderr);
  }
  QMessageBox box(owner ? owner : QApplication::activeWindow());
  box.setWindowTitle(QString::fromUtf8(text::kAppTitle));
  box.setText(QString::fromUtf8(text));
  switch (icon) {
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
  }
  if (buttons != MessageButtons::Ok) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(buttons == MessageButtons::YesNo ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MessageAnswer::Ok;
}

FileDialogResult RealDesktop::RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  OneFileDialog dialog(owner, QString::fromUtf8(request.title));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Neither dialog asks for the file to exist; the command reports what it cannot read.
  dialog.setFileMode(QFileDialog::AnyFile);
  // The question before replacing a file is asked below, of the file that
  // will be written.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The filters show their names only; the names already hold the patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  ShowFileDetailsInJapanese(dialog);
  QStringList filters;
  for (const FileFilter& filter : request.filters) filters << FilterText(filter);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  }
  if (!request.proposedName.empty()) dialog.selectFile(QString::fromUtf8(request.proposedName));

  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString chosen = dialog.TypedPath().isEmpty() ? dialog.selectedFiles().value(0) : dialog.TypedPath();
    if (chosen.isEmpty()) return {};
    FileDialogResult result;
    result.accepted = true;
    result.path = QFile::encodeName(chosen).toStdString();
    // Qt reads file names as UTF-8 and shows bytes that are not as a
    // replacement character: such a text names another file, or none.
    result.unusableName = chosen.contains(QChar::ReplacementCharacter);
    result.filterIndex = ChosenFilter(request, filters, dialog.selectedNameFilter());
    if (!request.save || result.unusableName) return result;
    const QString target =
        QFile::decodeName(QByteArray::fromStdString(PathToBeWritten(request, result.path, result.filterIndex)));
    if (!QFileInfo::exists(target)) return result;
    const QString question = QString::fromUtf8(text::kReplaceFileQuestion).arg(QFileInfo(target).fileName());
    if (ShowMessage(&dialog, question.toStdString(), MessageIcon::Warning, MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
      return result;
    }
  }
}

int RealDesktop::RunDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace ketmo
