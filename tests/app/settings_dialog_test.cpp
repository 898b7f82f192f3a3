// The Settings dialog: its layout, the exchange with the view, OK and Cancel.
#include <QComboBox>
#include <QPushButton>

#include "app/settings_dialog.h"
#include "app_fixture.h"
#include "res/commands.h"

namespace {

// The cast yields null when the id names no combo box, and the callers below use the result
// unchecked. The static_cast also needs every dialog passed in to be a CDialog.
QComboBox* Combo(QDialog& dialog, int id) {
  return qobject_cast<QComboBox*>(static_cast<CDialog&>(dialog).Control(id));
}

// Positions in the four combo boxes, not colours or modes themselves. The brace initialisers below
// depend on this field order.
struct Choice {
  int mode, face, wire, back;
};

Choice Selected(QDialog& dialog) {
  return {Combo(dialog, ketmo::IDC_DISPLAY_MODE)->currentIndex(), Combo(dialog, ketmo::IDC_FACE_COLOR)->currentIndex(),
          Combo(dialog, ketmo::IDC_WIRE_COLOR)->currentIndex(), Combo(dialog, ketmo::IDC_BACK_COLOR)->currentIndex()};
}

// A script that records what the dialog opened with, selects `choice` and
// presses OK or Cancel.
std::function<int(QDialog&)> Choose(Choice* opened, Choice choice, bool ok) {
  // The choice is copied, but the opening values go out through a pointer, so the caller's
  // variable must still exist when the dialog runs the script.
  return [opened, choice, ok](QDialog& dialog) {
    *opened = Selected(dialog);
    Combo(dialog, ketmo::IDC_DISPLAY_MODE)->setCurrentIndex(choice.mode);
    Combo(dialog, ketmo::IDC_FACE_COLOR)->setCurrentIndex(choice.face);
    Combo(dialog, ketmo::IDC_WIRE_COLOR)->setCurrentIndex(choice.wire);
    Combo(dialog, ketmo::IDC_BACK_COLOR)->setCurrentIndex(choice.back);
    // Clicking the button, rather than setting a result directly, sends the test through the
    // dialog's own OK or Cancel handling before result() is read.
    QPushButton* button = qobject_cast<QPushButton*>(static_cast<CDialog&>(dialog).Control(ok ? 1 : 2));
    button->click();
    return dialog.result();
  };
}

}  // namespace

TEST_F(AppTest, SettingsOpensWithTheViewsValuesAndOkApplies) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  // A mode other than a new view's FacesOneSidedWire, so the opening value checked below must have
  // come from this view.
  frame->RunCommand(ID_MODE_FACES_TWO_SIDED);
  Choice opened{};
  // Queued before the command because the dialog runs inside RunCommand. In the colour list, 0 is
  // white, 8 black and 7 grey.
  desktop.dialogScripts.push_back(Choose(&opened, {Wireframe, 0, 8, 7}, true));
  frame->RunCommand(ID_SETTINGS);
  EXPECT_EQ(desktop.dialogsRun, 1);
  EXPECT_EQ(opened.mode, FacesTwoSided);
  EXPECT_EQ(opened.face, 6);  // blue
  EXPECT_EQ(opened.wire, 5);  // light blue
  EXPECT_EQ(opened.back, 0);  // white
  CKetmoView* view = ActiveView();
  EXPECT_EQ(view->m_displayMode, Wireframe);
  EXPECT_EQ(view->m_faceColor, 0);
  EXPECT_EQ(view->m_wireColor, 8);
  EXPECT_EQ(view->m_backColor, 7);
  // The check mark moves to the wireframe button at once.
  EXPECT_TRUE(Checked(ID_MODE_WIREFRAME));
  EXPECT_FALSE(Checked(ID_MODE_FACES_TWO_SIDED));
  // The picture follows: grey background, black outlines, no faces.
  const QImage picture = view->grabFramebuffer();
  const QColor corner = picture.pixelColor(2, 2);
  EXPECT_EQ(corner.red(), 191);
  // The chosen face colour is white and the background grey, so a centre pixel equal to the corner
  // means no face was filled there.
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  EXPECT_EQ(middle, corner);
}

TEST_F(AppTest, SettingsCancelChangesNothingAndEachWorkAreaKeepsItsOwn) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  CKetmoView* first = ActiveView();
  frame->RunCommand(ID_FILE_NEW);
  Open(WriteSquare("quad.wrl", true));
  CKetmoView* second = ActiveView();

  Choice opened{};
  // Each value differs from the view's current one, for example face 1 against 6, so a cancelled
  // choice that got through would show.
  desktop.dialogScripts.push_back(Choose(&opened, {Wireframe, 1, 2, 3}, false));
  frame->RunCommand(ID_SETTINGS);
  EXPECT_EQ(second->m_displayMode, FacesOneSidedWire);
  EXPECT_EQ(second->m_faceColor, 6);
  EXPECT_EQ(second->m_backColor, 0);

  desktop.dialogScripts.push_back(Choose(&opened, {FacesOneSided, 0, 0, 0}, true));
  frame->RunCommand(ID_SETTINGS);
  EXPECT_EQ(second->m_displayMode, FacesOneSided);
  EXPECT_EQ(second->m_faceColor, 0);  // the same colour everywhere is allowed
  // Both dialogs ran while the second work area was active, so the first must still hold its
  // initial values.
  EXPECT_EQ(first->m_displayMode, FacesOneSidedWire);
  EXPECT_EQ(first->m_faceColor, 6);
  EXPECT_EQ(first->m_wireColor, 5);
}

TEST_F(AppTest, SettingsIsDisabledWithoutAMesh) {
  CMainFrame* frame = Start();
  // No file was opened and no script queued; the count of zero shows that the command stopped
  // before any dialog.
  frame->RunCommand(ID_SETTINGS);
  EXPECT_EQ(desktop.dialogsRun, 0);
}

TEST(SettingsDialog, ListsItsItemsAndLaysOutTheTemplateInDialogUnits) {
  CSettingsDialog dialog;
  dialog.m_displayModeIndex = 4;
  dialog.m_faceColorIndex = 6;
  dialog.m_wireColorIndex = 5;
  dialog.m_backColorIndex = 0;
  FakeDesktop desktop;
  QStringList modes, colours;
  QRect okPlace, facePlace;
  QSize size;
  // Items and geometry are collected while the dialog is up and compared once DoModal has
  // returned.
  desktop.dialogScripts.push_back([&](QDialog& shown) {
    QComboBox* mode = Combo(shown, ketmo::IDC_DISPLAY_MODE);
    for (int i = 0; i < mode->count(); ++i) modes << mode->itemText(i);
    QComboBox* face = Combo(shown, ketmo::IDC_FACE_COLOR);
    for (int i = 0; i < face->count(); ++i) colours << face->itemText(i);
    okPlace = static_cast<CDialog&>(shown).Control(1)->geometry();
    facePlace = face->geometry();
    size = shown.size();
    shown.reject();
    return shown.result();
  });
  EXPECT_EQ(dialog.DoModal(), ketmo::IDCANCEL);
  // The order matters as much as the wording, since a list position is the value stored in the
  // view: 6 is 青 and 5 is 水色.
  EXPECT_EQ(modes.join("|").toStdString(),
            "ﾎﾟﾘｺﾞﾝ(片面)|ﾎﾟﾘｺﾞﾝ(片面) + ﾜｲﾔｰﾌﾚｰﾑ|ﾎﾟﾘｺﾞﾝ(両面)|ﾎﾟﾘｺﾞﾝ(両面) + ﾜｲﾔｰﾌﾚｰﾑ|ﾜｲﾔｰﾌﾚｰﾑ");
  EXPECT_EQ(colours.join("|").toStdString(), "白|赤|紫|黄|緑|水色|青|ｸﾞﾚｰ|黒");
  EXPECT_EQ(okPlace, dialog.DialogUnitsToPixels(7, 118, 50, 14));
  // Only the corner is compared: the template's height of 172 units exceeds the whole dialog's
  // 139, so it cannot be the closed box's height.
  EXPECT_EQ(facePlace.topLeft(), dialog.DialogUnitsToPixels(53, 60, 56, 172).topLeft());
  EXPECT_EQ(size, dialog.DialogUnitsToPixels(0, 0, 122, 139).size());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "設定");
  // Cancel leaves the fields as they were copied in.
  EXPECT_EQ(dialog.m_displayModeIndex, 4);
  EXPECT_EQ(dialog.m_faceColorIndex, 6);
}
