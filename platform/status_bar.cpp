/*
 * Keeps indicator ids and labels in two parallel lists, so the index found for an id picks the
 * label to write. A written pane is repainted at once unless the hold count, raised by each living
 * PanesWithNextPaint, is above zero.
 */
#include "platform/status_bar.h"

#include <QLabel>

CStatusBar* g_pStatusBar = nullptr;

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {}

bool CStatusBar::SetIndicators(const std::vector<Indicator>& indicators) {
  // Panes are built once; a later call changes nothing.
  if (indicators.empty() || !m_panes.empty()) return false;
  for (size_t i = 0; i < indicators.size(); ++i) {
    auto* pane = new QLabel(indicators[i].initialText, this);
    m_ids.push_back(indicators[i].id);
    m_panes.push_back(pane);
    if (i == 0) {
      // A normal widget: the bar hides it while a prompt is shown and shows
      // it again (the idle text) when the prompt is cleared.
      pane->setIndent(3);
      addWidget(pane, 1);
    } else {
      pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      const int margins = pane->contentsMargins().left() + pane->contentsMargins().right() + 2 * pane->frameWidth();
      // With side margins of 1 and a frame 1 wide, a 40 pixel text gets 40 + 4 + 6 = 50.
      pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(indicators[i].initialText) + margins + 6);
      addPermanentWidget(pane);
    }
  }
  return true;
}

int CStatusBar::CommandToIndex(int id) const {
  for (size_t i = 0; i < m_ids.size(); ++i) {
    if (m_ids[i] == id) return int(i);
  }
  return -1;
}

bool CStatusBar::SetPaneText(int index, const QString& text) {
  if (index < 0 || size_t(index) >= m_panes.size()) return false;
  m_panes[size_t(index)]->setText(text);
  // When held, setText has already scheduled the later paint.
  if (m_repaintHolds == 0) m_panes[size_t(index)]->repaint();
  return true;
}

QString CStatusBar::GetPaneText(int index) const {
  if (index < 0 || size_t(index) >= m_panes.size()) return {};
  return m_panes[size_t(index)]->text();
}

QString CStatusBar::MessageText() const {
  const QString prompt = currentMessage();
  if (!prompt.isEmpty() || m_panes.empty()) return prompt;
  return m_panes[0]->text();
}

PanesWithNextPaint::PanesWithNextPaint() : m_bar(g_pStatusBar) {
  if (m_bar) ++m_bar->m_repaintHolds;
}

// The bar taken at construction is released, even if g_pStatusBar has changed; the QPointer is
// null if that bar is gone.
PanesWithNextPaint::~PanesWithNextPaint() {
  if (m_bar) --m_bar->m_repaintHolds;
}
