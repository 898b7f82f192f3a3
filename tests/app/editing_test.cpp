// Flipping and deleting elements by clicking them in the real main window.
#include "app_fixture.h"
#include "res/commands.h"

namespace {

constexpr char kFlip[] = "反転しますか？";
constexpr char kDelete[] = "削除しますか？";

std::vector<int32_t> Corners(const CKetmoView& view, int32_t element) {
  const MeshElement& e = view.m_model.elements[element];
  return std::vector<int32_t>(e.indices, e.indices + e.cornerCount);
}

// Squares of side 0.2 one behind the other, element i at z = i / 10: those
// whose index is listed in `centred` lie around (0.5, 0.5), the others off
// to the side at (0.1 + 0.08 i, 0.9). The bounds span the unit square.
MeshModel Stack(int count, const std::vector<int>& centred) {
  std::vector<MeshNode> nodes = {{0, 0, 0}, {1, 1, 0}};  // the bounds' corners, used by no element
  std::vector<std::vector<int32_t>> elements;
  for (int i = 0; i < count; ++i) {
    const bool middle = std::find(centred.begin(), centred.end(), i) != centred.end();
    const double x = middle ? 0.4 : 0.02 + 0.08 * i, y = middle ? 0.4 : 0.8, z = i / 10.0;
    const int32_t at = int32_t(nodes.size());
    nodes.insert(nodes.end(), {{x, y, z}, {x + 0.15, y, z}, {x + 0.15, y + 0.15, z}, {x, y + 0.15, z}});
    elements.push_back({at, at + 1, at + 2, at + 3});
  }
  return MakeMesh(nodes, elements);
}

}  // namespace

class EditingTest : public AppTest {
 protected:
  CKetmoView* StartWith(MeshModel mesh) {
    Start();
    CKetmoView* view = ActiveView();
    view->SetMesh(mesh);
    view->UpdateStatusCounts();
    view->NotifyStateChanged();
    return view;
  }
  // The client pixel of the normalised mesh point (u, v) with the initial
  // camera: a unit of the normalised mesh spans 350 pixels.
  static QPoint PixelOf(const CKetmoView& view, double u, double v) {
    return {int(view.width() / 2 + 350 * u), int(view.height() / 2 - 350 * v)};
  }
  static void Click(CKetmoView* view, QPoint at) { QTest::mouseClick(view, Qt::LeftButton, {}, at); }
};

TEST_F(EditingTest, TogglesSwitchBetweenTheModesAndShowTheirCheckMarks) {
  CKetmoView* view = StartWith(FrontSquare());
  const struct {
    int command;
    int32_t mode;
  } steps[] = {{ID_ELEMENT_FLIP, EditFlip},     {ID_ELEMENT_FLIP, EditNone},   {ID_ELEMENT_FLIP, EditFlip},
               {ID_ELEMENT_DELETE, EditDelete}, {ID_ELEMENT_DELETE, EditNone}};
  for (const auto& step : steps) {
    Frame()->RunCommand(step.command);
    EXPECT_EQ(view->m_editMode, step.mode);
    EXPECT_EQ(Checked(ID_ELEMENT_FLIP), step.mode == EditFlip);
    EXPECT_EQ(Checked(ID_ELEMENT_DELETE), step.mode == EditDelete);
  }
}

TEST_F(EditingTest, AClickOutsideTheEditModesOrOnTheBackgroundChangesNothing) {
  CKetmoView* view = StartWith(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  Click(view, PixelOf(*view, -0.3, -0.3));  // on the triangle, no edit mode
  EXPECT_EQ(Corners(*view, 0), (std::vector<int32_t>{0, 1, 2}));
  Frame()->RunCommand(ID_ELEMENT_FLIP);
  Click(view, PixelOf(*view, 0.4, 0.4));  // beside it
  EXPECT_EQ(Corners(*view, 0), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(EditingTest, ASingleElementIsFlippedAtOnceAndTurnsDarkInModeZero) {
  // A triangle on the left, a quadrilateral on the right, both facing the viewer.
  CKetmoView* view = StartWith(MakeMesh({{0, 0, 0}, {0.4, 0, 0}, {0, 0.4, 0}, {0.6, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                         {0.6, 1, 0}},
                                        {{0, 1, 2}, {3, 4, 5, 6}}));
  Frame()->RunCommand(ID_MODE_FACES);
  Frame()->RunCommand(ID_ELEMENT_FLIP);
  const QPoint onTriangle = PixelOf(*view, -0.4, -0.4), onQuad = PixelOf(*view, 0.3, 0);
  const QColor before = view->grabFramebuffer().pixelColor(onTriangle);

  Click(view, onTriangle);
  Click(view, onQuad);
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_EQ(Corners(*view, 0), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(Corners(*view, 1), (std::vector<int32_t>{6, 5, 4, 3}));
  const QColor after = view->grabFramebuffer().pixelColor(onTriangle);
  EXPECT_GT(before.blue(), 150);
  EXPECT_LT(after.blue(), before.blue() / 2);

  // A second flip restores the triangle.
  Click(view, onTriangle);
  EXPECT_EQ(Corners(*view, 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(EditingTest, FrontAndBackUnderTheCursorAreAskedAboutTheFrontOneFirst) {
  // A closed box seen from its front (z = 1): its front and back faces lie
  // under the middle, once with the back face first in the element order and
  // once with the front face first. The first question is about the face the
  // user sees, whatever its index: Yes to it flips the front face.
  const std::vector<MeshNode> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const std::vector<int32_t> back = {0, 3, 2, 1}, front = {4, 5, 6, 7};
  const std::vector<std::vector<int32_t>> sides = {{0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  const struct {
    const char* name;
    int32_t frontIndex, backIndex;
  } orders[] = {{"back face first", 1, 0}, {"front face first", 0, 1}};
  for (const auto& order : orders) {
    std::vector<std::vector<int32_t>> elements(2);
    elements[size_t(order.frontIndex)] = front;
    elements[size_t(order.backIndex)] = back;
    elements.insert(elements.end(), sides.begin(), sides.end());
    app.reset();
    CKetmoView* view = StartWith(MakeMesh(corners, elements));
    Frame()->RunCommand(ID_ELEMENT_FLIP);
    std::vector<bool> highlighted;
    desktop.messages.clear();
    desktop.onMessage = [&](const std::string&) {
      // While the question is open the candidate is outlined in red.
      const QImage picture = view->grabFramebuffer();
      bool red = false;
      for (int x = 0; x < picture.width() && !red; ++x) {
        const QColor c = picture.pixelColor(x, picture.height() / 2);
        red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
      }
      highlighted.push_back(red && view->m_showHighlight == 1);
    };
    desktop.questionAnswers = {ketmo::MessageAnswer::Yes, ketmo::MessageAnswer::No};
    Click(view, PixelOf(*view, 0, 0));
    EXPECT_EQ(desktop.MessageTexts(), (std::vector<std::string>{kFlip, kFlip})) << order.name;
    EXPECT_EQ(desktop.messages[0].buttons, ketmo::MessageButtons::YesNo);
    EXPECT_EQ(highlighted, (std::vector<bool>{true, true})) << order.name;
    EXPECT_EQ(Corners(*view, order.frontIndex), (std::vector<int32_t>{7, 6, 5, 4})) << order.name;  // Yes: flipped
    EXPECT_EQ(Corners(*view, order.backIndex), back) << order.name;                                 // No: kept
    EXPECT_EQ(view->m_showHighlight, 0);
    desktop.onMessage = nullptr;
  }
}

TEST_F(EditingTest, DeletingTwoCandidatesOfOneClickRemovesExactlyThoseElements) {
  CKetmoView* view = StartWith(Stack(10, {3, 7}));
  const int32_t nodes = view->m_model.nodeCount;
  const std::vector<int32_t> formerEight = Corners(*view, 8);
  Frame()->RunCommand(ID_ELEMENT_DELETE);
  Click(view, PixelOf(*view, 0, 0));
  EXPECT_EQ(desktop.MessageTexts(), (std::vector<std::string>{kDelete, kDelete}));
  ASSERT_EQ(view->m_model.elementCount, 8);
  EXPECT_EQ(Corners(*view, 6), formerEight);  // 8 moved down past both deletions
  EXPECT_EQ(view->m_model.nodeCount, nodes);
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000008");
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：" + QString("%1").arg(nodes, 8, 10, QChar('0')).toStdString());
}

TEST_F(EditingTest, DeletingTheLastElementEmptiesTheViewAndDisablesTheMeshCommands) {
  CKetmoView* view = StartWith(FrontSquare());
  Frame()->RunCommand(ID_ELEMENT_DELETE);
  Click(view, PixelOf(*view, 0, 0));
  EXPECT_EQ(view->m_model.elementCount, 0);
  EXPECT_EQ(view->m_editMode, EditDelete);  // the mode stays
  for (int id : {ID_ELEMENT_FLIP, ID_ELEMENT_DELETE, ID_SAVE_DATA, ID_FILE_SAVE, ID_EDIT_COPY, ID_SETTINGS}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  const QImage picture = view->grabFramebuffer();
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::white));
}

TEST_F(EditingTest, TooManyElementsUnderTheCursorAreReportedAndNothingChanges) {
  std::vector<int> all(30);
  for (int i = 0; i < 30; ++i) all[size_t(i)] = i;
  CKetmoView* view = StartWith(Stack(30, all));
  Frame()->RunCommand(ID_ELEMENT_DELETE);
  Click(view, PixelOf(*view, 0, 0));
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{"選択点が多すぎます"});
  EXPECT_EQ(desktop.messages[0].buttons, ketmo::MessageButtons::Ok);
  EXPECT_EQ(view->m_model.elementCount, 30);
}

TEST_F(EditingTest, ALeftDragStillTurnsTheMeshInAnEditMode) {
  CKetmoView* view = StartWith(FrontSquare());
  Frame()->RunCommand(ID_ELEMENT_FLIP);
  const float before = view->m_rotation[0];
  const QPoint from = PixelOf(*view, 0.8, 0.4);  // beside the square: the pick finds nothing
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 5; ++step) {
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(8 * step, 0)), view->mapToGlobal(QPointF(from)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
  }
  QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(40, 0));
  EXPECT_NE(view->m_rotation[0], before);
}
