/*
 * Drives CLinkLabel on a QLabel in a shown window, while FakeDesktop decides whether opening a URL
 * or starting a process succeeds and records the URLs, processes, messages and beeps. A click
 * first asks the desktop to open the target; if that fails, the registered HTML command is started
 * with it. OpenTarget returns a number above 32 for success, and a lower one is turned into the
 * message's text by OpenErrorText.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "app/link_label.h"
#include "fake_desktop.h"
#include "painted_colors.h"

namespace {

// Blue is in the high byte of the three and red in the low one, so 0x008B1A55 is red 0x55, green
// 0x1A, blue 0x8B.
constexpr ketmo::ColorRef kBlue = 0x00FF0000;
constexpr ketmo::ColorRef kVisitedPurple = 0x008B1A55;
const std::string kTarget = "https://example.org/page";

// A label in a window of its own, taken over by a link when the test says so.
class LinkLabelTest : public ::testing::Test {
 protected:
  LinkLabelTest() {
    window.resize(400, 120);
    label = new QLabel(QStringLiteral("Example link"), &window);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Larger than the text both ways, so that fitting has something to cut.
    label->setGeometry(20, 30, 300, 40);
  }

  void ShowAndTakeOver() {
    // Set before taking over, since a link without a target takes the label's text as its target.
    link.SetTarget(QString::fromStdString(kTarget));
    ASSERT_TRUE(link.SubclassWindow(label));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  void ClickLink() {
    // The event goes to the top-level window, so the point is in its coordinates, as is the
    // label's geometry. It is read at each click because taking over shrinks the label.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, label->geometry().center());
  }
  void MoveOutside() { QTest::mouseMove(window.windowHandle(), QPoint(5, 5)); }

  // Members are destroyed in reverse order: link goes while the label owned by window still
  // exists, and desktop goes last.
  FakeDesktop desktop;
  QWidget window;
  QLabel* label = nullptr;
  CLinkLabel link;
};

TEST(OpenErrorText, EveryNumberOfTheTableAndUnknownOnes) {
  // 4 falls in a gap of the table, 33 just past its end and -7 below zero; these take the text
  // that quotes the number.
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied\naccess to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred. "},
      {27, "The filename association is\nincomplete or invalid."},
      {28, "The DDE transaction could not\nbe completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {4, "Unknown Error (4) occurred."},
      {33, "Unknown Error (33) occurred."},
      {-7, "Unknown Error (-7) occurred."},
  };
  for (const auto& c : cases) EXPECT_EQ(ketmo::OpenErrorText(c.error), c.text) << c.error;
}

TEST_F(LinkLabelTest, TakingOverFitsTheLabelToItsTextByItsAlignment) {
  const QFontMetrics metrics(label->font());
  const int cx = metrics.horizontalAdvance(label->text());
  const int cy = metrics.height();
  // With a text of exactly this size, fitting would change nothing and the cases would prove
  // nothing.
  ASSERT_NE(cx, 300);
  ASSERT_NE(cy, 40);
  // Halving drops the odd pixel, so a centred label may end up one pixel larger than its text: for
  // cx = 75 the margin is 112 and the width 300 - 224 = 76.
  const int sideMargin = (300 - cx) / 2;
  const int topMargin = (40 - cy) / 2;
  const struct {
    Qt::Alignment alignment;
    QRect fitted;
  } cases[] = {
      {Qt::AlignLeft | Qt::AlignTop, QRect(20, 30, cx, cy)},
      {Qt::AlignRight | Qt::AlignTop, QRect(320 - cx, 30, cx, cy)},
      {Qt::AlignHCenter | Qt::AlignTop, QRect(20 + sideMargin, 30, 300 - 2 * sideMargin, cy)},
      {Qt::AlignLeft | Qt::AlignVCenter, QRect(20, 30 + topMargin, cx, 40 - 2 * topMargin)},
  };
  for (const auto& c : cases) {
    QLabel* other = new QLabel(label->text(), &window);
    other->setAlignment(c.alignment);
    other->setGeometry(20, 30, 300, 40);
    CLinkLabel otherLink;
    otherLink.SubclassWindow(other);
    EXPECT_EQ(other->geometry(), c.fitted) << int(c.alignment);
  }

  // Switched off before taking over, which is when the label is fitted.
  link.SetFitToText(0);
  link.SubclassWindow(label);
  EXPECT_EQ(label->geometry(), QRect(20, 30, 300, 40));
}

TEST_F(LinkLabelTest, TakingOverSharesTextAndTargetAndUnderlines) {
  link.SubclassWindow(label);
  EXPECT_EQ(link.GetTarget(), QStringLiteral("Example link"));
  EXPECT_EQ(label->toolTip(), QStringLiteral("Example link"));
  EXPECT_TRUE(label->font().underline());

  // The other way round: a label without text shows the target.
  QLabel* empty = new QLabel(&window);
  CLinkLabel emptyLink;
  emptyLink.SetTarget(QString::fromStdString(kTarget));
  emptyLink.SubclassWindow(empty);
  EXPECT_EQ(empty->text().toStdString(), kTarget);

  // Changes after taking over reach the label at once, and the underline leaves the tooltip alone.
  link.SetUnderline(0);
  EXPECT_FALSE(label->font().underline());
  EXPECT_EQ(label->toolTip(), QStringLiteral("Example link"));
  link.SetTarget(QStringLiteral("mailto:someone@example.org"));
  EXPECT_EQ(label->toolTip(), QStringLiteral("mailto:someone@example.org"));
}

TEST_F(LinkLabelTest, ColoursAreTheCallersAndMinusOneIsTheDesktopHighlight) {
  ShowAndTakeOver();
  EXPECT_EQ(link.GetHoverColor(), ketmo::RefFromColor(QGuiApplication::palette().color(QPalette::Highlight)));
  EXPECT_TRUE(Paints(*label, kBlue));

  // The first colour is the plain link's and the third the hover colour, here cyan.
  link.SetColors(0x0000FF00, 0x000000FF, 0x00FFFF00);
  EXPECT_EQ(link.GetHoverColor(), 0x00FFFF00u);
  EXPECT_TRUE(Paints(*label, 0x0000FF00));
  EXPECT_FALSE(Paints(*label, kBlue));

  // -1 sets all bits, while the colours passed above leave the top byte zero, so it cannot be
  // confused with them.
  link.SetColors(0x0000FF00, 0x000000FF, ketmo::ColorRef(-1));
  EXPECT_EQ(link.GetHoverColor(), ketmo::RefFromColor(QGuiApplication::palette().color(QPalette::Highlight)));
}

TEST_F(LinkLabelTest, TheHandCursorIsTheDesktopsPointingHandUnlessOneIsGiven) {
  ShowAndTakeOver();
  ASSERT_NE(link.GetHandCursor(), nullptr);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);

  const QCursor cross(Qt::CrossCursor);
  link.SetHandCursor(&cross);
  EXPECT_EQ(label->cursor().shape(), Qt::CrossCursor);
  // Null drops the caller's cursor and brings the pointing hand back.
  link.SetHandCursor(nullptr);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkLabelTest, ASuccessfulClickOpensTheTargetAndTurnsTheLinkVisited) {
  ShowAndTakeOver();
  ClickLink();
  EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{kTarget});
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(desktop.beeps, 0);
  EXPECT_EQ(link.GetVisited(), 1);
  // The pointer is still on the label after the click, so it is moved off before the visited
  // colour is looked for.
  MoveOutside();
  EXPECT_TRUE(Paints(*label, kVisitedPurple));
  EXPECT_FALSE(Paints(*label, kBlue));
}

TEST_F(LinkLabelTest, AFailingClickAfterASuccessBeepsReportsAndClearsVisited) {
  ShowAndTakeOver();
  ClickLink();
  // Without a visited link to start from, the 0 expected below would prove nothing.
  ASSERT_EQ(link.GetVisited(), 1);

  desktop.openUrlSucceeds = false;
  QTest::mouseMove(window.windowHandle(), label->geometry().center());
  ClickLink();
  EXPECT_EQ(desktop.beeps, 1);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0].text,
            "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
  EXPECT_EQ(desktop.messages[0].icon, ketmo::MessageIcon::Warning);
  EXPECT_EQ(desktop.messages[0].buttons, ketmo::MessageButtons::Ok);
  EXPECT_EQ(link.GetVisited(), 0);
  // The box took the pointer: the link lets the mouse go and shows its plain colour.
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_TRUE(Paints(*label, kBlue));
  EXPECT_FALSE(Paints(*label, kVisitedPurple));
}

TEST_F(LinkLabelTest, WithoutADesktopHandlerTheRegisteredCommandStartsWithTheTarget) {
  desktop.openUrlSucceeds = false;
  desktop.htmlHandlerPresent = true;
  // The target replaces the placeholder and whatever follows is dropped: "-new %1 -rest" gives
  // -new and the target. Without a placeholder the target is appended, as in the sh case, where
  // the escaped quotes and dollar sign lose their backslashes but stay in one argument.
  const struct {
    const char* command;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/usr/bin/browser \"%1\" --rest", {"/usr/bin/browser", kTarget}},
      {"/usr/bin/browser -new %1 -rest", {"/usr/bin/browser", "-new", kTarget}},
      {"/usr/bin/browser --new-window %U", {"/usr/bin/browser", "--new-window", kTarget}},
      {"\"/opt/My Browser/browser\" \"%u\"", {"/opt/My Browser/browser", kTarget}},
      {"sh -c \"exec \\\"\\$0\\\"\"", {"sh", "-c", "exec \"$0\"", kTarget}},
      {"/usr/bin/browser", {"/usr/bin/browser", kTarget}},
  };
  for (const auto& c : cases) {
    desktop.htmlHandlerCommand = c.command;
    // Cleared for each case, so that the one process counted is this command's.
    desktop.startedProcesses.clear();
    EXPECT_GT(link.OpenTarget(QString::fromStdString(kTarget), 5), 32) << c.command;
    ASSERT_EQ(desktop.startedProcesses.size(), 1u) << c.command;
    EXPECT_EQ(desktop.startedProcesses[0], c.arguments) << c.command;
  }
  // The target stays one argument, whatever blanks or quotes it holds.
  desktop.htmlHandlerCommand = "/usr/bin/browser %U";
  desktop.startedProcesses.clear();
  link.OpenTarget(QString::fromUtf8("/tmp/my page \"1\".html"), 5);
  ASSERT_EQ(desktop.startedProcesses.size(), 1u);
  EXPECT_EQ(desktop.startedProcesses[0], (std::vector<std::string>{"/usr/bin/browser", "/tmp/my page \"1\".html"}));

  // A click served by the registered command counts as a success too: no message, and the link
  // turns visited.
  ShowAndTakeOver();
  ClickLink();
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(link.GetVisited(), 1);
}

TEST_F(LinkLabelTest, AFallbackThatCannotStartReportsItsErrorNumber) {
  ShowAndTakeOver();
  desktop.openUrlSucceeds = false;
  // Without a handler there is no command to start, which gives 31; a command that was found but
  // would not start gives 0.
  const struct {
    bool handlerPresent;
    bool startSucceeds;
    int error;
    const char* text;
  } cases[] = {
      {false, true, 31, "There is no application associated\nwith the given filename extension."},
      {true, false, 0, "The operating system is out\nof memory or resources."},
  };
  for (const auto& c : cases) {
    desktop.htmlHandlerPresent = c.handlerPresent;
    desktop.htmlHandlerCommand = "/usr/bin/browser %u";
    desktop.startProcessSucceeds = c.startSucceeds;
    desktop.messages.clear();
    // The direct call returns the number without a message; the click after it takes the same
    // route and reports once.
    EXPECT_EQ(link.OpenTarget(QString::fromStdString(kTarget), 5), c.error);
    ClickLink();
    ASSERT_EQ(desktop.messages.size(), 1u) << c.error;
    EXPECT_EQ(desktop.messages[0].text, std::string("Unable to open hyperlink:\n\n") + c.text);
  }
  // The fake records refused starts as well: none from the first case, and two from the second,
  // one for the direct call and one for the click.
  EXPECT_EQ(desktop.startedProcesses.size(), 2u);
}

}  // namespace
