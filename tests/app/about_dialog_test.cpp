/*
 * Opens the real About box through its modal call and looks at its two links and its icon while it
 * is on the screen. Each test passes a function to OpenAbout, which queues it as a script for the
 * fake desktop, then runs DoModal; the script shows the dialog, runs the function and closes the
 * box with OK. The expected places come from the dialog template, the expected colours from the
 * pixels a label paints. Pointer events go to the dialog's window rather than to a label, so that
 * Qt's own routing and mouse grab take part.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/resource_art.h"
#include "fake_desktop.h"
#include "painted_colors.h"
#include "res/about_settings.h"

namespace {

// The bytes run blue, green, red from high to low: the purple below is red 0x55, green 0x1A, blue
// 0x8B.
constexpr ketmo::ColorRef kBlue = 0x00FF0000;
constexpr ketmo::ColorRef kVisitedPurple = 0x008B1A55;

const std::string kMailTarget = std::string("mailto:") + ketmo::kAboutMailAddress;

// The reference points into the constant control table, so it outlives the call. An id the
// template lacks throws, which fails the test instead of comparing with some other control's
// place.
const ketmo::DialogControl& TemplateControl(int id) {
  for (const ketmo::DialogControl& control : ketmo::kAboutTemplate.controls) {
    if (control.id == id) return control;
  }
  throw std::logic_error("no such control");
}

// Null when the control is not a QLabel.
QLabel* Link(CAboutDialog& dialog, int id) { return qobject_cast<QLabel*>(dialog.Control(id)); }

// The geometry is relative to the label's parent, yet the tests use the point as a position in the
// window; this holds while the labels are direct children of the dialog.
QPoint CenterOf(CAboutDialog& dialog, int id) { return Link(dialog, id)->geometry().center(); }

ketmo::ColorRef Highlight() { return ketmo::RefFromColor(QGuiApplication::palette().color(QPalette::Highlight)); }

class AboutDialogTest : public ::testing::Test {
 protected:
  // Opens an About box the way its command does, shown on the screen, and
  // runs `look` on it before OK closes it.
  void OpenAbout(const std::function<void(CAboutDialog&)>& look) {
    // Must be queued before DoModal runs. Capturing by reference is enough, since the script is
    // used up before OpenAbout returns.
    desktop.dialogScripts.push_back([&look](QDialog& dialog) {
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      look(static_cast<CAboutDialog&>(dialog));
      // QDialog::Accepted is 1, the same number as IDOK, which DoModal is expected to return.
      dialog.accept();
      return dialog.result();
    });
    CAboutDialog dialog;
    EXPECT_EQ(dialog.DoModal(), ketmo::IDOK);
    // Counts over the whole test, so a second call expects two dialogs and a dialog nobody asked
    // for fails here.
    EXPECT_EQ(desktop.dialogsRun, ++dialogsOpened);
  }

  FakeDesktop desktop;
  int dialogsOpened = 0;
};

TEST_F(AboutDialogTest, BothLinksOpenBlueUnderlinedAndSizedToTheirTexts) {
  OpenAbout([](CAboutDialog& dialog) {
    const struct {
      int id;
      const char* shown;
    } links[] = {{ketmo::IDC_LINK_WEB, ketmo::kAboutWebShown}, {ketmo::IDC_LINK_MAIL, ketmo::kAboutMailShown}};
    for (const auto& l : links) {
      QLabel* label = Link(dialog, l.id);
      // Leaves only this function; the script still goes on to accept the dialog.
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), QString::fromUtf8(l.shown));
      EXPECT_TRUE(label->font().underline());
      const ketmo::DialogControl& place = TemplateControl(l.id);
      const QRect templateRect = dialog.DialogUnitsToPixels(place.x, place.y, place.width, place.height);
      const QFontMetrics metrics(label->font());
      // The label keeps the template's top left corner, but its size is that of the text in its
      // own font.
      EXPECT_EQ(label->geometry(), QRect(templateRect.topLeft(),
                                         QSize(metrics.horizontalAdvance(label->text()), metrics.height())))
          << l.id;
      // Makes sure the comparison above could not have passed with the template's width left as it
      // was.
      EXPECT_NE(label->width(), templateRect.width());
      EXPECT_TRUE(Paints(*label, kBlue)) << l.id;
      EXPECT_FALSE(Paints(*label, kVisitedPurple)) << l.id;
      EXPECT_FALSE(Paints(*label, Highlight())) << l.id;
    }
  });
}

TEST_F(AboutDialogTest, RestingOnALinkShowsItsTargetInATooltip) {
  OpenAbout([](CAboutDialog& dialog) {
    const struct {
      int id;
      std::string target;
    } links[] = {{ketmo::IDC_LINK_WEB, ketmo::kAboutWebTarget}, {ketmo::IDC_LINK_MAIL, kMailTarget}};
    for (const auto& l : links) {
      QLabel* label = Link(dialog, l.id);
      const QPoint inside = label->rect().center();
      // Sent directly, so the test need not wait for the tooltip delay.
      QHelpEvent rest(QEvent::ToolTip, inside, label->mapToGlobal(inside));
      QApplication::sendEvent(label, &rest);
      EXPECT_EQ(QToolTip::text().toStdString(), l.target);
      QToolTip::hideText();
    }
    EXPECT_EQ(dialog.m_webLink.GetTarget().toStdString(), ketmo::kAboutWebTarget);
    EXPECT_EQ(dialog.m_mailLink.GetTarget().toStdString(), kMailTarget);
  });
}

TEST_F(AboutDialogTest, TheLinkUnderThePointerTakesTheHighlightAndTheHandCursor) {
  OpenAbout([](CAboutDialog& dialog) {
    QLabel* web = Link(dialog, ketmo::IDC_LINK_WEB);
    QTest::mouseMove(dialog.windowHandle(), CenterOf(dialog, ketmo::IDC_LINK_WEB));
    EXPECT_TRUE(Paints(*web, Highlight()));
    EXPECT_FALSE(Paints(*web, kBlue));
    EXPECT_EQ(web->cursor().shape(), Qt::PointingHandCursor);
    // While it holds the grab the link also receives the moves outside its rectangle, and so can
    // notice that the pointer has left.
    EXPECT_EQ(QWidget::mouseGrabber(), web);

    // Off the link, onto the other one: the first lets go, the second lights up.
    QTest::mouseMove(dialog.windowHandle(), CenterOf(dialog, ketmo::IDC_LINK_MAIL));
    EXPECT_TRUE(Paints(*web, kBlue));
    EXPECT_FALSE(Paints(*web, Highlight()));
    // The move before went to the web link, which held the grab; the mail link needs a further one
    // of its own, one pixel on.
    QTest::mouseMove(dialog.windowHandle(), CenterOf(dialog, ketmo::IDC_LINK_MAIL) + QPoint(1, 0));
    EXPECT_TRUE(Paints(*Link(dialog, ketmo::IDC_LINK_MAIL), Highlight()));

    QTest::mouseMove(dialog.windowHandle(), QPoint(2, 2));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(Paints(*Link(dialog, ketmo::IDC_LINK_MAIL), kBlue));
  });
}

TEST_F(AboutDialogTest, AVisitedLinkIsUnvisitedAgainInTheNextAboutBox) {
  OpenAbout([](CAboutDialog& dialog) {
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, CenterOf(dialog, ketmo::IDC_LINK_MAIL));
    // Takes the pointer off the link, whose highlight would otherwise cover the visited colour.
    QTest::mouseMove(dialog.windowHandle(), QPoint(2, 2));
    EXPECT_TRUE(Paints(*Link(dialog, ketmo::IDC_LINK_MAIL), kVisitedPurple));
    EXPECT_TRUE(Paints(*Link(dialog, ketmo::IDC_LINK_WEB), kBlue));
  });
  EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{kMailTarget});
  EXPECT_TRUE(desktop.messages.empty());

  OpenAbout([](CAboutDialog& dialog) {
    EXPECT_EQ(dialog.m_mailLink.GetVisited(), 0);
    EXPECT_TRUE(Paints(*Link(dialog, ketmo::IDC_LINK_MAIL), kBlue));
    EXPECT_FALSE(Paints(*Link(dialog, ketmo::IDC_LINK_MAIL), kVisitedPurple));
  });
}

TEST_F(AboutDialogTest, TheIconControlShowsTheApplicationIcon) {
  OpenAbout([](CAboutDialog& dialog) {
    const QImage expected = ketmo::ApplicationIconPixmap(32).toImage();
    ASSERT_FALSE(expected.isNull());
    bool found = false;
    // The icon control has the id -1 and cannot be looked up by it, so it is found as the label
    // that carries a pixmap.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->pixmap().isNull()) continue;
      found = true;
      EXPECT_EQ(label->pixmap().toImage(), expected);
      EXPECT_EQ(label->geometry().topLeft(), dialog.DialogUnitsToPixels(59, 7, 20, 20).topLeft());
    }
    EXPECT_TRUE(found);
  });
}

}  // namespace
