// The desktop's real file dialog, driven from a timer as a user would drive
// it: filter names, the chosen filter's number, the question before a save
// replaces the file it will write, names typed or chosen, and what the
// detail view shows at first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

#include "platform/real_desktop.h"
#include "view/mesh_file_types.h"
#include "support/temp_dir.h"

namespace {

// Runs each step on the modal widget on show, one step per modal widget.
class ModalScript {
 public:
  explicit ModalScript(std::deque<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == m_last) return;
      m_last = modal;
      if (m_steps.empty()) {
        // A window the script did not expect: closed, so that the test ends.
        m_unexpected = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        return;
      }
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step(modal);
      // A step stopped by a failed assertion leaves its window open: closed,
      // so that the test ends.
      if (::testing::Test::HasFatalFailure() && modal->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      }
    });
    m_timer.start(50);
  }
  bool Done() const { return m_steps.empty() && !m_unexpected; }

 private:
  std::deque<std::function<void(QWidget*)>> m_steps;
  QTimer m_timer;
  QWidget* m_last = nullptr;
  bool m_unexpected = false;
};

// The program's own Open and Save data requests.
ketmo::FileDialogRequest OpenDataRequest() {
  ketmo::FileDialogRequest request;
  request.title = "ﾃﾞｰﾀを開く";
  request.filters = ketmo::OpenFilters();
  return request;
}

ketmo::FileDialogRequest SaveDataRequest() {
  ketmo::FileDialogRequest request;
  request.save = true;
  request.title = "ﾃﾞｰﾀの保存";
  for (const ketmo::SaveType& type : ketmo::SaveTypes()) {
    request.filters.push_back(type.filter);
    request.filterExtensions.push_back(type.ending);
  }
  return request;
}

QTreeView* DetailView(QFileDialog* dialog) { return dialog->findChild<QTreeView*>("treeView"); }

// The rows the detail view shows once it has read the folder.
bool ShowsRows(QFileDialog* dialog, int rows) {
  return QTest::qWaitFor([&] {
    QTreeView* view = DetailView(dialog);
    return view && view->model()->rowCount(view->rootIndex()) == rows;
  });
}

// Enter in the dialog; a dialog that stays open is closed so that the test ends.
void Accept(QFileDialog* dialog) {
  QMetaObject::invokeMethod(dialog, "accept");
  if (dialog->isVisible()) {
    ADD_FAILURE() << "the dialog did not take the name";
    dialog->reject();
  }
}

// Whether every text of the detail view shows whole, side by side in the view.
bool EveryCellShowsWhole(QTreeView* view) {
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(root); ++row) {
    for (int column = 0; column < view->model()->columnCount(root); ++column) {
      if (view->isColumnHidden(column)) continue;
      const QModelIndex cell = view->model()->index(row, column, root);
      const QRect shown = view->visualRect(cell);
      if (shown.width() < view->sizeHintForIndex(cell).width() || shown.left() < 0 ||
          shown.right() >= view->viewport()->width()) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

TEST(RealFileDialog, ShowsFilterNamesAndAsksBeforeReplacingTheFileToBeWritten) {
  TempDir folder;
  folder.Write("out.wrl", "existing");
  ketmo::RealDesktop desktop;
  QStringList shownFilters;
  QString questionText;

  auto chooseVrmlTypingStl = [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "ﾃﾞｰﾀの保存");
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
      shownFilters.clear();
      for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
    }
    dialog->selectNameFilter(dialog->nameFilters().value(1));
    // Typed as a user types it: the folder, then the name.
    dialog->setDirectory(QString::fromStdString(folder.Path()));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("out.stl");
    QMetaObject::invokeMethod(dialog, "accept");
  };
  auto answer = [&](QMessageBox::StandardButton button) {
    return [&, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      questionText = box->text();
      box->button(button)->click();
    };
  };

  // No: back in the dialog, which is then cancelled.
  {
    ModalScript script({chooseVrmlTypingStl, answer(QMessageBox::No),
                        [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }});
    const ketmo::FileDialogResult result = desktop.RunFileDialog(nullptr, SaveDataRequest());
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(result.accepted);
  }
  EXPECT_EQ(shownFilters.join("|").toStdString(),
            "STL (*.stl)|VRML (*.wrl)|binary STL (*.stl)|OBJ (*.obj)|PLY (*.ply)|OFF (*.off)|3MF (*.3mf)");
  // The question names the file that will be written, with the VRML extension.
  EXPECT_TRUE(questionText.contains("out.wrl")) << questionText.toStdString();

  // Yes: the chosen name and the filter's number come back.
  {
    ModalScript script({chooseVrmlTypingStl, answer(QMessageBox::Yes)});
    const ketmo::FileDialogResult result = desktop.RunFileDialog(nullptr, SaveDataRequest());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.path, folder.File("out.stl"));
    EXPECT_EQ(result.filterIndex, 2);
  }
}

TEST(RealFileDialog, ShowsSizesAndDatesInJapaneseInColumnsWideEnoughForThem) {
  TempDir folder;
  folder.Write("pawn.stl", std::string(484, 's'));
  folder.Write("a_rather_long_name_for_a_mesh.stl", std::string(1536000, 's'));
  {
    QFile pawn(QString::fromStdString(folder.File("pawn.stl")));
    ASSERT_TRUE(pawn.open(QIODevice::ReadWrite));
    const QDateTime modified(QDate(2026, 12, 15), QTime(23, 31, 59));
    ASSERT_TRUE(pawn.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder.File("models"))));
  ketmo::RealDesktop desktop;

  for (const ketmo::FileDialogRequest& request : {OpenDataRequest(), SaveDataRequest()}) {
    SCOPED_TRACE(request.title);
    QString size;
    QString date;
    bool whole = false;
    ModalScript script({[&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(QString::fromStdString(folder.Path()));
      ASSERT_TRUE(ShowsRows(dialog, 3));
      QTreeView* view = DetailView(dialog);
      whole = QTest::qWaitFor([&] { return EveryCellShowsWhole(view); });
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row) {
        if (view->model()->index(row, 0, root).data().toString() != "pawn.stl") continue;
        size = view->model()->index(row, 1, root).data().toString();
        date = view->model()->index(row, 3, root).data().toString();
      }
      dialog->reject();
    }});
    desktop.RunFileDialog(nullptr, request);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(whole) << "a name, size, type or date is cut";
    EXPECT_EQ(size.toStdString(), "1 KB");
    EXPECT_EQ(date.toStdString(), "2026/12/15 23:31");
  }
}

// Every size in whole kilobytes, rounded up, with digit grouping; types named
// in Japanese by the program itself (the desktop's own names were English).
TEST(RealFileDialog, NamesTypesAndWritesSizesAsAJapaneseDesktopDoes) {
  constexpr qint64 kFolder = -1;
  struct Case {
    std::string name;
    qint64 bytes;
    std::string size;
    std::string type;
  };
  const Case cases[] = {
      {"models.v2", kFolder, "", "ﾌｧｲﾙ ﾌｫﾙﾀﾞｰ"},
      {"empty.stl", 0, "0 KB", "STL ﾌｧｲﾙ"},
      {"pawn.wrl", 484, "1 KB", "VRML ﾌｧｲﾙ"},
      {"points.xyz", 1024, "1 KB", "XYZ ﾌｧｲﾙ"},
      {"README", 1025, "2 KB", "ﾌｧｲﾙ"},
      {"scan.WRL", 5 * 1024 * 1024, "5,120 KB", "VRML ﾌｧｲﾙ"},
  };
  TempDir folder;
  for (const Case& c : cases) {
    if (c.bytes == kFolder) {
      ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder.File(c.name))));
    } else {
      folder.Write(c.name, std::string(size_t(c.bytes), 's'));
    }
  }
  ketmo::FileDialogRequest everyFile = OpenDataRequest();
  everyFile.filters = {{"every file", "*"}};
  ketmo::RealDesktop desktop;

  std::map<std::string, std::pair<std::string, std::string>> shown;  // name: size, type
  bool whole = false;
  ModalScript script({[&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.Path()));
    ASSERT_TRUE(ShowsRows(dialog, int(std::size(cases))));
    QTreeView* view = DetailView(dialog);
    whole = QTest::qWaitFor([&] { return EveryCellShowsWhole(view); });
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
      const auto text = [&](int column) { return view->model()->index(row, column, root).data().toString().toStdString(); };
      shown[text(0)] = {text(1), text(2)};
    }
    dialog->reject();
  }});
  desktop.RunFileDialog(nullptr, everyFile);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(whole) << "a name, size, type or date is cut";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shown.count(c.name), 1u);
    EXPECT_EQ(shown[c.name].first, c.size);
    EXPECT_EQ(shown[c.name].second, c.type);
  }
}

TEST(RealFileDialog, TakesATypedNameWithQuotesAsTyped) {
  TempDir folder;
  folder.Write("a \"quoted\" 'x'.stl", "solid x\nendsolid x\n");
  struct Case {
    ketmo::FileDialogRequest request;
    std::string typed;
  };
  const Case cases[] = {{OpenDataRequest(), "a \"quoted\" 'x'.stl"}, {SaveDataRequest(), "my \"q\" name.stl"}};
  ketmo::RealDesktop desktop;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ModalScript script({[&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(QString::fromStdString(folder.Path()));
      ASSERT_TRUE(ShowsRows(dialog, 1));
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, QString::fromStdString(c.typed));
      Accept(dialog);
    }});
    const ketmo::FileDialogResult result = desktop.RunFileDialog(nullptr, c.request);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(result.accepted);
    EXPECT_FALSE(result.unusableName);
    EXPECT_EQ(result.path, folder.File(c.typed));
    EXPECT_EQ(result.filterIndex, 1);
  }
}

// A name that is not UTF-8 reaches the dialog with a replacement character
// (the dialog does not list it; a user pastes it from elsewhere), and that
// text names another file, if any.
TEST(RealFileDialog, SaysWhenTheChosenNameIsNotTheFilesName) {
  TempDir folder;
  const std::string name = "\x83\x56.stl";
  folder.Write(name, "solid x\nendsolid x\n");
  const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
  ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
  folder.Write(QFile::encodeName(shown).toStdString(), "another file");
  ketmo::RealDesktop desktop;

  for (const ketmo::FileDialogRequest& request : {OpenDataRequest(), SaveDataRequest()}) {
    SCOPED_TRACE(request.title);
    ModalScript script({[&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(QString::fromStdString(folder.Path()));
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      edit->insert(shown);  // as a paste inserts it
      Accept(dialog);
    }});
    // No question before replacing the file that the text names: it will not be written.
    const ketmo::FileDialogResult result = desktop.RunFileDialog(nullptr, request);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(result.unusableName);
  }
}

TEST(RealFileDialog, OpenShowsEveryMeshFormatUnderItsFirstFilterAndOneUnderEachOwnFilter) {
  TempDir folder;
  for (const char* name : {"a.stl", "b.WRL", "c.obj", "d.ply", "e.off", "f.3mf", "notes.txt"}) folder.Write(name, "x");
  ketmo::RealDesktop desktop;
  int everyFormat = -1, plyAlone = -1;
  ModalScript script({[&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.Path()));
    if (ShowsRows(dialog, 6)) everyFormat = 6;
    dialog->selectNameFilter(dialog->nameFilters().value(5));  // PLY alone
    if (ShowsRows(dialog, 1)) plyAlone = 1;
    dialog->reject();
  }});
  desktop.RunFileDialog(nullptr, OpenDataRequest());
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(everyFormat, 6) << "the first filter shows every mesh file and no other";
  EXPECT_EQ(plyAlone, 1);
}
