#pragma once

#include <QObject>
#include <vector>

class CChildFrame;

// The document of a work area. It holds no data (the views own their meshes)
// and is never modified, so closing never asks to save; it groups the windows
// that New window opened on it, so that Close closes them all.
class CKetmoDoc : public QObject {
 public:
  CKetmoDoc() = default;

  // Never anything to read or write.
  void Serialize(bool storing);
  bool OnNewDocument();

  void AddFrame(CChildFrame* frame);
  // Forgets a frame that closed; the document goes with its last frame.
  void RemoveFrame(CChildFrame* frame);
  const std::vector<CChildFrame*>& Frames() const { return m_frames; }
  // Close (57602): closes every window on the document.
  void OnFileClose();

 private:
  std::vector<CChildFrame*> m_frames;
};
