// The parts of the desktop's file dialog that make it work as a Japanese
// single-file dialog: names typed as typed, types, sizes and dates in
// Japanese, and columns wide enough to read.
#include "platform/file_dialog_parts.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "res/strings.h"

namespace ketmo {

namespace {

// QFileSystemModel's columns.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Types named as a Japanese desktop names them, like the rest of the
// interface: QFileSystemModel takes them from the MIME database, in English.
// The model asks here both to show them and to sort by them, from its thread
// that reads the folders.
class JapaneseFileTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& file) const override {
    if (file.isDir()) return QString::fromUtf8(text::kFolderType);
    // From the last dot on, as every path of the program is split.
    const QString ending = file.suffix();
    if (ending.isEmpty()) return QString::fromUtf8(text::kPlainFileType);
    for (const text::NamedFileType& named : text::kNamedFileTypes) {
      if (ending.compare(QLatin1String(named.ending), Qt::CaseInsensitive) == 0) return QString::fromUtf8(named.type);
    }
    return QString::fromUtf8(text::kFileTypeFormat).arg(ending.toUpper());
  }
};

// Sizes and dates written as a Japanese desktop writes them, like the rest of
// the interface: QFileSystemModel writes them in the system's language, and
// QLocale's Japanese sizes mixed "KiB" with the Japanese word for bytes.
class JapaneseFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole) {
      const QModelIndex file = mapToSource(index);
      if (index.column() == kDateColumn) return m_japanese.toString(files->lastModified(file), QLocale::ShortFormat);
      // Folders show no size.
      if (index.column() == kSizeColumn && !files->isDir(file)) return Kilobytes(files->size(file));
    }
    return QIdentityProxyModel::data(index, role);
  }

  // Kept here rather than in the dialog: the proxy goes after the dialog's
  // model, whose reading thread asks for types to its end.
  JapaneseFileTypes& Types() { return m_types; }

 private:
  // Every size in one unit: whole kilobytes, rounded up, with digit grouping.
  QString Kilobytes(qint64 bytes) const {
    const qint64 kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return QString::fromUtf8(text::kKilobytesFormat).arg(m_japanese.toString(kilobytes));
  }

  const QLocale m_japanese{QLocale::Japanese, QLocale::Japan};
  JapaneseFileTypes m_types;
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

void OneFileDialog::accept() {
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

void ShowFileDetailsInJapanese(QFileDialog& dialog) {
  // The fit reads the folders through the model behind the proxy.
  auto* details = new JapaneseFileDetails(&dialog);
  dialog.setProxyModel(details);
  dialog.setIconProvider(&details->Types());
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) new DetailColumnsFit(dialog, *view);
}

}  // namespace ketmo
