#include "mesh/inflate_pipe.h"

#include <system_error>

namespace ketmo {

InflatePipe::InflatePipe(zip_file_t* file, size_t pieceBytes, bool ahead)
    : m_file(file), m_pieceBytes(pieceBytes), m_storage(new char[pieceBytes * (ahead ? kPieces : 1)]) {
  if (!ahead) return;
  try {
    m_thread = std::thread([this] { Inflate(); });
  } catch (const std::system_error&) {
    // No thread: Next inflates each piece itself, into the first slot.
  }
}

InflatePipe::~InflatePipe() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

// The inflating thread: fills the free slots in turn until the entry ends,
// fails, or the caller quits. A slot is free unless filled or held.
void InflatePipe::Inflate() {
  int slot = 0;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [this] { return m_quit || m_filled + (m_held ? 1 : 0) < kPieces; });
      if (m_quit) return;
    }
    const int64_t got = zip_fread(m_file, m_storage.get() + size_t(slot) * m_pieceBytes, m_pieceBytes);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_got[slot] = got;
      ++m_filled;
    }
    m_changed.notify_all();
    if (got <= 0) return;
    slot = (slot + 1) % kPieces;
  }
}

void InflatePipe::Next(const char*& data, int64_t& got) {
  if (!m_thread.joinable()) {
    data = m_storage.get();
    got = m_ended ? 0 : zip_fread(m_file, m_storage.get(), m_pieceBytes);
    m_ended = got <= 0;
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_held) {
    // The piece handed out last is done with: its slot is free again.
    m_held = false;
    m_next = (m_next + 1) % kPieces;
    m_changed.notify_all();
  }
  if (m_ended) {
    data = m_storage.get();
    got = 0;
    return;
  }
  m_changed.wait(lock, [this] { return m_filled > 0; });
  --m_filled;
  m_held = true;
  data = m_storage.get() + size_t(m_next) * m_pieceBytes;
  got = m_got[m_next];
  m_ended = got <= 0;
}

}  // namespace ketmo
