/*
 * Drives the view's camera with key-state words and cursor positions, mostly by calling the mouse
 * handler directly, and checks the resulting zoom, translation and rotation. The first move with a
 * single unmodified button fixes the kind of drag and its starting point without moving the
 * camera; later moves change it. A drag lasts until OnButtonUp, a reset, or a move whose state is
 * not exactly one plain button. The later tests cover the path from Qt events and what a reset
 * leaves alone.
 */
#include "view_fixture.h"

namespace {

TEST_F(ViewTest, ZoomDragFollowsTheTotalDisplacement) {
  auto view = NewView();
  const struct {
    int toX, toY;
    double zoom;
  } cases[] = {{100, 150, 150.0}, {100, 600, 1.0}, {100, 900, 1.0}, {400, 300, 200.0}, {40, 240, 100.0}};
  // The expected zooms fit 100 + (dx - dy) / 3, held at 1 or above, measured from (100, 300):
  // (100, 150) gives 100 + 150 / 3 = 150, and at (40, 240) the two displacements of -60 cancel.
  for (const auto& c : cases) {
    view->ResetView();
    view->OnMouseMove(MK_MBUTTON, 100, 300);
    ASSERT_EQ(view->m_dragMode, DragZoom);
    view->OnMouseMove(MK_MBUTTON, c.toX, c.toY);
    EXPECT_DOUBLE_EQ(view->m_zoom, c.zoom) << c.toX << "," << c.toY;
  }
  // The middle button's release: the drag ends at the next move.
  view->OnMouseMove(0, 100, 100);
  EXPECT_EQ(view->m_dragMode, DragNone);
}

TEST_F(ViewTest, PanDragMovesWithTheCursor) {
  auto view = NewView();
  view->OnMouseMove(MK_RBUTTON, 100, 100);
  view->OnMouseMove(MK_RBUTTON, 130, 100);
  // 30 pixels make 0.1 units; screen y grows downwards, so the move down below gives -0.1.
  EXPECT_NEAR(view->m_translate[0], 0.1, 1e-15);
  EXPECT_EQ(view->m_translate[1], 0.0);
  view->OnMouseMove(MK_RBUTTON, 100, 130);
  EXPECT_EQ(view->m_translate[0], 0.0);
  EXPECT_NEAR(view->m_translate[1], -0.1, 1e-15);
  view->OnButtonUp();
  EXPECT_EQ(view->m_dragMode, DragNone);
  EXPECT_EQ(view->m_translate[2], 0.0);
}

TEST_F(ViewTest, RotateDragTurnsAboutTheScreenAxes) {
  auto view = NewView();
  view->OnMouseMove(MK_LBUTTON, 100, 100);
  view->OnMouseMove(MK_LBUTTON, 190, 100);  // 90 pixels right: 90 degrees about the vertical axis
  // Points into the view's own matrix, so the checks after the second move read the new values.
  // The layout is OpenGL's, by columns: m[4] to m[6] is where the mesh's y axis points.
  const float* m = view->m_rotation;
  EXPECT_NEAR(m[0], 0.0f, 1e-6);
  EXPECT_NEAR(m[2], -1.0f, 1e-6);
  EXPECT_NEAR(m[8], 1.0f, 1e-6);
  EXPECT_NEAR(m[5], 1.0f, 1e-6);
  EXPECT_EQ(view->m_lastX, 190);
  // A following vertical move turns about the screen's horizontal axis, whatever the mesh's turn.
  view->OnMouseMove(MK_LBUTTON, 190, 190);
  // Tells the order of the turns: applied about the mesh's own axis instead, this step would send
  // the y axis sideways, into m[4].
  EXPECT_NEAR(m[6], 1.0f, 1e-6);  // the y axis now points toward the viewer
}

TEST_F(ViewTest, OnlyASingleButtonWithoutModifiersDrags) {
  auto view = NewView();
  for (uint32_t state : {MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_CONTROL, MK_LBUTTON | MK_MBUTTON,
                         MK_LBUTTON | MK_RBUTTON, uint32_t(0)}) {
    view->OnMouseMove(state, 10, 10);
    EXPECT_EQ(view->m_dragMode, DragNone) << state;
    view->OnMouseMove(MK_LBUTTON, 10, 10);
    ASSERT_EQ(view->m_dragMode, DragRotate);
    view->OnMouseMove(state, 20, 20);  // ends the drag without a step
    EXPECT_EQ(view->m_dragMode, DragNone) << state;
  }
  // A drag keeps its kind when another single button is reported.
  view->OnMouseMove(MK_RBUTTON, 0, 0);
  view->OnMouseMove(MK_LBUTTON, 30, 0);
  EXPECT_EQ(view->m_dragMode, DragPan);
}

TEST_F(ViewTest, QtButtonsAndModifiersBecomeKeyStateWords) {
  EXPECT_EQ(CKetmoView::KeyState(Qt::LeftButton, Qt::NoModifier), MK_LBUTTON);
  EXPECT_EQ(CKetmoView::KeyState(Qt::MiddleButton, Qt::NoModifier), MK_MBUTTON);
  EXPECT_EQ(CKetmoView::KeyState(Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier),
            MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
  auto view = NewView();
  QTest::mousePress(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(130, 100), view->mapToGlobal(QPointF(130, 100)), Qt::NoButton,
                   Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &move);
  QMouseEvent move2(QEvent::MouseMove, QPointF(160, 100), view->mapToGlobal(QPointF(160, 100)), Qt::NoButton,
                    Qt::RightButton, Qt::NoModifier);
  // The drag starts at the first move, not at the press: only the 30 pixels from 130 to 160 count,
  // giving 0.1 rather than 0.2.
  QApplication::sendEvent(view.get(), &move2);
  EXPECT_EQ(view->m_dragMode, DragPan);
  EXPECT_NEAR(view->m_translate[0], 0.1, 1e-12);
  QTest::mouseRelease(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(160, 100));
  EXPECT_EQ(view->m_dragMode, DragNone);
}

TEST_F(ViewTest, ResetRestoresTheCameraAndKeepsTheRest) {
  auto view = NewView();
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  view->m_faceColor = 3;
  view->m_displayMode = Wireframe;
  view->m_editMode = EditFlip;
  view->OnMouseMove(MK_LBUTTON, 0, 0);
  view->OnMouseMove(MK_LBUTTON, 45, 10);
  view->OnButtonUp();
  view->OnMouseMove(MK_MBUTTON, 0, 0);
  view->OnMouseMove(MK_MBUTTON, 0, -60);
  // The Shift state ends the zoom drag; without it the right button would carry on zooming instead
  // of starting a pan.
  view->OnMouseMove(MK_RBUTTON | MK_SHIFT, 0, 0);
  view->OnMouseMove(MK_RBUTTON, 0, 0);
  view->OnMouseMove(MK_RBUTTON, 50, 0);
  ASSERT_NE(view->m_zoom, 100.0);
  // The pan is still under way here, so the DragNone below comes from the reset itself.
  view->OnViewReset();
  EXPECT_EQ(view->m_zoom, 100.0);
  EXPECT_EQ(view->m_translate[0], 0.0);
  EXPECT_EQ(view->m_rotation[0], 1.0f);
  EXPECT_EQ(view->m_rotation[1], 0.0f);
  EXPECT_EQ(view->m_dragMode, DragNone);
  EXPECT_EQ(view->m_faceColor, 3);
  EXPECT_EQ(view->m_displayMode, Wireframe);
  EXPECT_EQ(view->m_editMode, EditFlip);
  EXPECT_EQ(view->m_model.elementCount, 1);
  EXPECT_TRUE(view->OnUpdateNeedsMesh().enabled);
  CKetmoView empty;
  EXPECT_FALSE(empty.OnUpdateNeedsMesh().enabled);
  EXPECT_FALSE(empty.DisplayModeState(FacesOneSidedWire).enabled);
  EXPECT_TRUE(empty.DisplayModeState(FacesOneSidedWire).checked);
}

}  // namespace
