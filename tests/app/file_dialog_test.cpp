// The desktop's real file dialog, driven from a timer as a user would drive
// it: filter names, the chosen filter's number, and the question before a
// save replaces the file it will write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/real_desktop.h"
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

ketmo::FileDialogRequest SaveDataRequest() {
  ketmo::FileDialogRequest request;
  request.save = true;
  request.title = "ﾃﾞｰﾀの保存";
  request.filters = {{"STL (*.stl)", "*.stl"}, {"VRML (*.wrl)", "*.wrl"}};
  request.filterExtensions = {".stl", ".wrl"};
  return request;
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
  EXPECT_EQ(shownFilters.join("|").toStdString(), "STL (*.stl)|VRML (*.wrl)");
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
