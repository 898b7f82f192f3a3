// Save image and Copy through the real main window.
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <filesystem>

#include "app_fixture.h"
#include "res/commands.h"

namespace {

// Gives both sides of a comparison one format without alpha, so that only colours count.
QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The number of pixels in which two pictures of one size differ.
int DifferingPixels(const QImage& a, const QImage& b) {
  // A mismatch in size fails a check for 0 or for more than a minimum, but would pass a check for
  // less than a limit; such a check needs the sizes asserted first.
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return differing;
}

}  // namespace

// Puts a mesh straight into the active view, without the Open command and its file, for the tests
// that need no file title.
class CaptureTest : public AppTest {
 protected:
  // A work area showing the square, still titled "newfile".
  CKetmoView* ShowSquare() {
    CKetmoView* view = ActiveView();
    MeshModel square = FrontSquare();
    view->SetMesh(square);
    view->NotifyStateChanged();
    return view;
  }
};

TEST_F(CaptureTest, SaveImageProposesThePngOfTheTitleAndWritesTheViewsLastFrame) {
  Start();
  CKetmoView* view = ShowSquare();
  const QImage shown = Rgb(view->grabFramebuffer());
  // The filter number counts from 1: 1 is filters[0], PNG, and 3 is filters[2], BITMAP.
  desktop.AnswerSave(folder.File("picture.png"), 1);
  // This command saves the picture; the mesh has a command of its own, ID_SAVE_DATA.
  Frame()->RunCommand(ID_FILE_SAVE);

  const ketmo::FileDialogRequest& request = desktop.fileDialogs.back();
  EXPECT_EQ(request.title, "画像の保存");
  EXPECT_EQ(request.proposedName, "newfile.png");
  EXPECT_EQ(request.filterIndex, 1);
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[0].name, "PNG (*.png)");
  EXPECT_EQ(request.filters[1].name, "JPEG (*.jpg; *.jpeg)");
  EXPECT_EQ(request.filters[1].pattern, "*.jpg;*.jpeg");
  EXPECT_EQ(request.filters[2].name, "BITMAP(*.bmp)");

  const QImage saved(QString::fromStdString(folder.File("picture.png")));
  ASSERT_FALSE(saved.isNull());
  // The same picture, top row at the top: the rows were turned the right way.
  EXPECT_EQ(saved.size(), QSize(view->ViewWidth(), view->ViewHeight()));
  // PNG loses nothing, so not one pixel may differ.
  EXPECT_EQ(DifferingPixels(Rgb(saved), shown), 0);
  // The PNG's Title text holds the full path, not just the file name.
  EXPECT_EQ(saved.text("Title").toStdString(), folder.File("picture.png"));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CaptureTest, TheChosenEntryDecidesTheFormatAndTheExtension) {
  Start();
  Open(WriteSquare("square.stl", false));
  // The chosen filter wins over the typed ending: "shot.png" with filter 2 becomes "shot.jpg",
  // "shot2" with filter 3 gains ".bmp", and "shot3.bmp" with filter 1 becomes "shot3.png".
  const struct {
    std::string typed;
    int filter;
    std::string written;
    QByteArray format;
  } cases[] = {
      {"shot.png", 2, "shot.jpg", "jpeg"},
      {"shot2", 3, "shot2.bmp", "bmp"},
      {"shot3.bmp", 1, "shot3.png", "png"},
  };
  for (const auto& c : cases) {
    desktop.AnswerSave(folder.File(c.typed), c.filter);
    Frame()->RunCommand(ID_FILE_SAVE);
    // The proposal comes from the mesh's title, square.stl, and returns to PNG whatever was chosen
    // the time before.
    EXPECT_EQ(desktop.fileDialogs.back().proposedName, "square.png");
    QImageReader reader(QString::fromStdString(folder.File(c.written)));
    // Only format and size are checked, as JPEG does not keep the exact pixels.
    EXPECT_EQ(reader.format(), c.format) << c.written;
    EXPECT_EQ(reader.size(), QSize(ActiveView()->ViewWidth(), ActiveView()->ViewHeight())) << c.written;
    if (c.typed != c.written) {
      EXPECT_FALSE(std::filesystem::exists(folder.File(c.typed))) << c.typed;
    }
  }
}

TEST_F(CaptureTest, EachWorkAreaSavesItsOwnPicture) {
  Start();
  Open(WriteSquare("square.stl", false));
  // Kept now, because New makes another work area the active one.
  CChildFrame* blue = Frame()->ActiveChild();
  Frame()->RunCommand(ID_FILE_NEW);
  Open(WriteSquare("square.wrl", true));
  ActiveView()->m_faceColor = 1;  // red
  ActiveView()->Redraw(true);
  QImage red;
  // The list is built once, before the first pass, so ActiveChild() here is still the red work
  // area although the loop then activates the blue one.
  for (const auto& [child, name] : {std::pair{blue, "blue.png"}, std::pair{Frame()->ActiveChild(), "red.png"}}) {
    Frame()->MdiArea()->setActiveSubWindow(child);
    child->View()->grabFramebuffer();  // its frame is the last one drawn
    desktop.AnswerSave(folder.File(name), 1);
    Frame()->RunCommand(ID_FILE_SAVE);
  }
  const QImage fromBlue(QString::fromStdString(folder.File("blue.png")));
  const QImage fromRed(QString::fromStdString(folder.File("red.png")));
  const QPoint middle(fromBlue.width() / 2, fromBlue.height() / 2);
  // The bounds tell blue from red without fixing the exact shade the face is drawn in.
  EXPECT_GT(fromBlue.pixelColor(middle).blue(), 150);
  EXPECT_LT(fromBlue.pixelColor(middle).red(), 60);
  EXPECT_GT(fromRed.pixelColor(middle).red(), 150);
  EXPECT_LT(fromRed.pixelColor(middle).blue(), 60);
}

TEST_F(CaptureTest, SaveImageThatCannotBeWrittenSaysSoAndCancelStaysSilent) {
  Start();
  ShowSquare();
  desktop.CancelFileDialog();
  Frame()->RunCommand(ID_FILE_SAVE);
  EXPECT_TRUE(desktop.messages.empty());
  // The folder does not exist, so the file cannot be created.
  desktop.AnswerSave(folder.File("no such folder/shot.png"), 1);
  Frame()->RunCommand(ID_FILE_SAVE);
  // Compares the whole list: one message for the failed save, none from the cancelled one.
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを作成することが出来ません。"});
}

TEST_F(CaptureTest, CopyPutsThePictureOfTheViewOnTheClipboard) {
  Start();
  CKetmoView* view = ShowSquare();
  Frame()->RunCommand(ID_MODE_FACES_TWO_SIDED_WIRE);
  view->m_backColor = 7;  // grey
  view->Redraw(true);
  const QImage shown = Rgb(view->grabFramebuffer());
  // Without this an earlier picture could stand in for one the command failed to put there.
  QGuiApplication::clipboard()->clear();

  Frame()->RunCommand(ID_EDIT_COPY);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  const QImage copied = Rgb(QGuiApplication::clipboard()->image());
  ASSERT_EQ(copied.size(), shown.size());
  // Drawn again in a context of its own: the same scene, the same colours.
  EXPECT_EQ(copied.pixelColor(2, 2), shown.pixelColor(2, 2));
  // A point near the corner shows the background, whose grey has 191 in red.
  EXPECT_EQ(copied.pixelColor(2, 2).red(), 191);
  const QPoint middle(copied.width() / 2, copied.height() / 2);
  EXPECT_EQ(copied.pixelColor(middle), shown.pixelColor(middle));
  // Fewer than one pixel in a hundred may differ; 400 by 300 pixels would allow 1199. The sizes
  // were asserted equal above, so the count cannot be -1.
  EXPECT_LT(DifferingPixels(copied, shown), copied.width() * copied.height() / 100);
  // The view draws from its own lists afterwards.
  EXPECT_EQ(DifferingPixels(Rgb(view->grabFramebuffer()), shown), 0);
}

TEST_F(CaptureTest, CopyEqualsSaveImageAndTheScreenTopRowFirstInEveryMode) {
  Start();
  CKetmoView* view = ActiveView();
  MeshModel flag = FrontFlag();
  view->SetMesh(flag);
  view->NotifyStateChanged();
  // Relies on the mode values being consecutive from FacesOneSided to Wireframe.
  for (int mode = FacesOneSided; mode <= Wireframe; ++mode) {
    view->SetDisplayModeCommand(mode);
    const QImage shown = Rgb(view->grabFramebuffer());
    const std::string path = folder.File("mode" + std::to_string(mode) + ".png");
    desktop.AnswerSave(path, 1);
    Frame()->RunCommand(ID_FILE_SAVE);
    const QImage saved = Rgb(QImage(QString::fromStdString(path)));
    // Cleared in each pass, or the picture of the mode before could be taken for this one.
    QGuiApplication::clipboard()->clear();
    Frame()->RunCommand(ID_EDIT_COPY);
    const QImage copied = Rgb(QGuiApplication::clipboard()->image());
    ASSERT_FALSE(copied.isNull()) << mode;
    EXPECT_EQ(DifferingPixels(saved, shown), 0) << mode;
    // With the check above this ties all three together: the copy equals the file and the file
    // equals the screen.
    EXPECT_EQ(DifferingPixels(copied, saved), 0) << mode;
    // The flag is no picture that a turn upside down would leave alone.
    EXPECT_GT(DifferingPixels(copied, copied.mirrored(false, true)), 1000) << mode;
  }
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(CaptureTest, CopyOfAMeshLargeEnoughForTwoCoresShowsTheWholeScene) {
  Start();
  // The square's two halves as first and last of many collapsed elements.
  const int count = 150000;
  MeshModel many;
  // Reserves room only; the nodes and elements are filled in next and the two counts set at the
  // end.
  AllocateMesh(many, 4, count);
  const MeshNode corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::copy(corners, corners + 4, many.nodes);
  // The triangles 0, 1, 3 and 1, 2, 3 share the diagonal from corner 1 to corner 3 and together
  // cover the square. The fourth index is unused with a corner count of 3.
  many.elements[0] = {{0, 1, 3, 0}, 3};
  // All three corners are node 0, so these 149998 elements have no area and add nothing to the
  // picture. They only keep the two visible triangles at opposite ends of the element array.
  for (int e = 1; e < count - 1; ++e) many.elements[e] = {{0, 0, 0, 0}, 3};
  many.elements[count - 1] = {{1, 2, 3, 0}, 3};
  many.nodeCount = 4;
  many.elementCount = count;
  CKetmoView* view = ActiveView();
  view->SetMesh(many);
  const QImage shown = Rgb(view->grabFramebuffer());
  Frame()->RunCommand(ID_EDIT_COPY);
  const QImage copied = Rgb(QGuiApplication::clipboard()->image());
  ASSERT_EQ(copied.size(), shown.size());
  // Both halves, from both parts of the lists.
  for (const QPoint at : {QPoint(copied.width() / 2 - 100, copied.height() / 2 + 100),
                          QPoint(copied.width() / 2 + 100, copied.height() / 2 - 100)}) {
    // Image rows count downwards, so the first point lies to the lower left, in the first element,
    // and the second to the upper right, in the last one.
    EXPECT_EQ(copied.pixelColor(at), shown.pixelColor(at));
    EXPECT_GT(copied.pixelColor(at).blue(), 150);
  }
}
