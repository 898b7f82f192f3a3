#include "mesh/text_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ketmo {
namespace {
constexpr char kEndOfText = 0x1A;  // Ctrl-Z
}

TextLineReader::TextLineReader(int fd, size_t pieceLimit, size_t blockSize)
    : m_fd(fd), m_pieceLimit(pieceLimit), m_blockSize(blockSize) {}

void TextLineReader::SetRange(uint64_t begin, uint64_t stop) {
  // A small range needs no more than itself and a few pieces' worth of buffer.
  const size_t minimum = 4 * (m_pieceLimit + 2);
  // The last range of a file runs to no end; what the file held when opened bounds it.
  const uint64_t end = m_expectedEnd > 0 ? std::min(stop, std::max(m_expectedEnd, begin)) : stop;
  const uint64_t wanted = end - begin < m_blockSize ? end - begin + minimum : m_blockSize;
  const size_t capacity = std::max(minimum, size_t(wanted));
  if (capacity > m_capacity) {
    m_buffer.reset(new char[capacity]);
    m_capacity = capacity;
  }
  m_stop = stop;
  m_pos = m_filled = 0;
  m_noMoreData = m_sawMark = m_endedByMark = m_failed = false;
  m_atLineStart = true;
  m_bufferOffset = begin;
  if (begin > 0) SkipToLineStart(begin);
  m_firstLine = Offset();
}

// A line starts right after a line feed: skips to the first line that starts
// at or after `begin`, looking from the byte before it.
void TextLineReader::SkipToLineStart(uint64_t begin) {
  m_bufferOffset = begin - 1;
  for (;;) {
    if (m_pos == m_filled && !Fill()) return;
    const char* lf = static_cast<const char*>(std::memchr(&m_buffer[m_pos], '\n', m_filled - m_pos));
    if (lf) {
      m_pos = size_t(lf - m_buffer.get()) + 1;
      return;
    }
    m_pos = m_filled;
  }
}

// Moves the unread bytes to the front and reads more behind them; false when
// nothing more could be read.
bool TextLineReader::Fill() {
  if (m_noMoreData) return false;
  const size_t unread = m_filled - m_pos;
  std::memmove(m_buffer.get(), m_buffer.get() + m_pos, unread);
  m_bufferOffset += m_pos;
  m_pos = 0;
  m_filled = unread;
  const size_t oldFilled = m_filled;
  while (m_filled < m_capacity) {
    const ssize_t got = pread(m_fd, m_buffer.get() + m_filled, m_capacity - m_filled,
                              off_t(m_bufferOffset + m_filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && m_bufferOffset + m_filled < m_expectedEnd)) m_failed = true;
    if (got <= 0) {
      m_noMoreData = true;
      break;
    }
    m_filled += size_t(got);
  }
  const void* mark = std::memchr(m_buffer.get() + oldFilled, kEndOfText, m_filled - oldFilled);
  if (mark) {
    m_filled = size_t(static_cast<const char*>(mark) - m_buffer.get());
    m_noMoreData = true;
    m_sawMark = true;
  }
  return m_filled > oldFilled;
}

bool TextLineReader::NextPiece(const char*& text, size_t& length) {
  if (m_atLineStart && Offset() >= m_stop) return false;
  // A piece is decided by at most pieceLimit characters, a carriage return and a line feed.
  const size_t window = m_pieceLimit + 1;
  if (m_filled - m_pos < window + 1) Fill();
  const size_t available = m_filled - m_pos;
  if (available == 0) {
    m_endedByMark = m_sawMark;
    return false;
  }
  const char* start = m_buffer.get() + m_pos;
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', std::min(available, window)));
  if (lf) {
    size_t content = size_t(lf - start);
    if (content > 0 && start[content - 1] == '\r') --content;
    if (content < m_pieceLimit) {
      text = start;
      length = content;
      m_pos += size_t(lf - start) + 1;
      m_atLineStart = true;
      return true;
    }
  }
  // No line end within reach: deliver a full piece, or the rest of the input.
  length = std::min(available, m_pieceLimit);
  text = start;
  m_pos += length;
  m_atLineStart = false;
  return true;
}

}  // namespace ketmo
