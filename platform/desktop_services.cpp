// Message boxes, file dialogs and modal dialogs on the user's desktop.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A dialog for one file that takes a name typed with quotes as typed:
// QFileDialog reads such a line as a list of quoted names and keeps one of
// them ('my "q" name.stl' became "q").
class OneFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The typed name in the folder shown (a typed absolute path stays as it
  // is); empty when the dialog chose in its own way.
  const QString& TypedPath() const { return m_typedPath; }

  void accept() override {
    m_typedPath.clear();
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit || !edit->text().contains(u'"')) {
      QFileDialog::accept();
      return;
    }
    const QString path = directory().absoluteFilePath(edit->text());
    if (QFileInfo(path).isDir()) {
      setDirectory(path);
      edit->clear();
      return;
    }
    m_typedPath = path;
    QDialog::accept();
  }

 private:
  QString m_typedPath;
};

// QFileSystemModel's columns.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Sizes and dates written as a Japanese desktop writes them, like the rest of
// the interface: QFileSystemModel writes them in the system's language.
class JapaneseFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole) {
      const QModelIndex file = mapToSource(index);
      if (index.column() == kDateColumn) return m_japanese.toString(files->lastModified(file), QLocale::ShortFormat);
      // Folders show no size.
      if (index.column() == kSizeColumn && !files->isDir(file)) return m_japanese.formattedDataSize(files->size(file));
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  const QLocale m_japanese{QLocale::Japanese, QLocale::Japan};
};

// Widens the detail view's columns to the texts they show, and the dialog to
// its columns, up to the screen's width: at the dialog's own first size,
// sizes, types and dates were cut in the middle. Both only grow, as folders
// are read, so that nothing the user widened is taken back.
class DetailColumnsFit : public QObject {
 public:
  DetailColumnsFit(QFileDialog& dialog, QTreeView& view) : QObject(&dialog), m_dialog(dialog), m_view(view) {
    dialog.installEventFilter(this);
    const QAbstractProxyModel* proxy = dialog.proxyModel();
    if (auto* files = qobject_cast<QFileSystemModel*>(proxy ? proxy->sourceModel() : nullptr)) {
      connect(files, &QFileSystemModel::directoryLoaded, this, [this] { Fit(true); });
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the dialog is placed on the screen, so that it is placed at its new width.
    if (watched == &m_dialog && event->type() == QEvent::Show) Fit(false);
    return false;
  }

 private:
  // The name column grows for names of up to about this many characters;
  // the view shortens longer ones in the middle.
  static constexpr int kNameCharacters = 50;

  void Fit(bool onScreen) {
    QHeaderView* header = m_view.header();
    // The last column visible takes the room left over.
    int stretched = -1;
    if (header->stretchLastSection()) {
      for (int position = header->count() - 1; position >= 0 && stretched < 0; --position) {
        if (!header->isSectionHidden(header->logicalIndex(position))) stretched = header->logicalIndex(position);
      }
    }
    const QAbstractItemView& view = m_view;  // sizeHintForColumn is protected in QTreeView
    int needed = 0;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      int width = std::max(view.sizeHintForColumn(column), header->sectionSizeHint(column));
      if (column == kNameColumn) width = std::min(width, m_view.fontMetrics().averageCharWidth() * kNameCharacters);
      if (column == stretched) {
        needed += width;
        continue;
      }
      if (width > header->sectionSize(column)) header->resizeSection(column, width);
      needed += header->sectionSize(column);
    }

    // Room for the scroll bar that a longer folder brings.
    int room = m_view.viewport()->width();
    if (!m_view.verticalScrollBar()->isVisible()) room -= m_view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int missing = needed - room;
    if (missing <= 0) return;
    const QRect screen = m_dialog.screen()->availableGeometry();
    const int frame = m_dialog.frameGeometry().width() - m_dialog.width();
    const int width = std::min(m_dialog.width() + missing, screen.width() - frame);
    if (width <= m_dialog.width()) return;
    if (!onScreen) {
      m_dialog.resize(width, m_dialog.height());
      return;
    }
    // Wider about its middle, and still on the screen.
    QRect geometry = m_dialog.geometry();
    const int left = geometry.left() - (width - geometry.width()) / 2;
    geometry.setWidth(width);
    geometry.moveLeft(std::clamp(left, screen.left(), screen.right() + 1 - frame - width));
    m_dialog.setGeometry(geometry);
  }

  QFileDialog& m_dialog;
  QTreeView& m_view;
};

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
  if (buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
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
  // Japanese sizes and dates, in columns wide enough for them (the fit reads
  // the folders through the model behind the proxy).
  dialog.setProxyModel(new JapaneseFileDetails(&dialog));
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) new DetailColumnsFit(dialog, *details);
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
