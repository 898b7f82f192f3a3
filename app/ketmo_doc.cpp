#include "app/ketmo_doc.h"

#include <algorithm>

#include "app/child_frame.h"

void CKetmoDoc::Serialize(bool) {}

bool CKetmoDoc::OnNewDocument() { return true; }

void CKetmoDoc::AddFrame(CChildFrame* frame) { m_frames.push_back(frame); }

void CKetmoDoc::RemoveFrame(CChildFrame* frame) {
  m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
  // The document goes with its last window (at once: at exit no event loop
  // would run a deferred deletion).
  if (m_frames.empty()) delete this;
}

void CKetmoDoc::OnFileClose() {
  // A copy: each close removes its frame from the list.
  const std::vector<CChildFrame*> frames = m_frames;
  for (CChildFrame* frame : frames) frame->close();
}
