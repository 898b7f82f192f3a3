#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ketmo {

// Reads text lines from an open file the way the mesh files' text mode defines
// them: a carriage return right before a line feed is dropped, the first Ctrl-Z
// ends the input, and a read delivers at most `pieceLimit` characters, so a longer
// line arrives as several pieces (a line of exactly `pieceLimit` characters is
// followed by an empty piece, as a fixed line buffer delivers it). The last line
// counts even without a line feed.
//
// The reader can be restricted to the lines that start in [begin, stop) so that
// several readers can share one file: each line belongs to exactly one range.
class TextLineReader {
 public:
  TextLineReader(int fd, size_t pieceLimit, size_t blockSize = size_t{1} << 20);

  void SetRange(uint64_t begin, uint64_t stop);
  // Where the range's first line begins in the file (after SetRange).
  uint64_t FirstLineOffset() const { return m_firstLine; }
  // Lets the reading go on past the range's stop, for a line that a format
  // continues onto the lines after it; the caller ends it.
  void ReadBeyondStop() { m_stop = UINT64_MAX; }
  // The size the file had when it was opened (given before SetRange): input
  // that ends before it means the file shrank while it was read, which counts
  // as a failed read; the buffer of a small file is sized to the file.
  void ExpectFileSize(uint64_t size) { m_expectedEnd = size; }

  // The next piece, valid until the next call; false when none is left.
  bool Next(const char*& text, size_t& length) {
    // Most lines start before the stop and end well inside the buffered bytes.
    const size_t window = m_pieceLimit + 1;
    if (m_atLineStart && m_filled - m_pos >= window + 16 && Offset() < m_stop) {
      const char* start = m_buffer.get() + m_pos;
      const size_t lf = FindLineFeed(start, window);
      if (lf < window) {
        const size_t content = lf > 0 && start[lf - 1] == '\r' ? lf - 1 : lf;
        if (content < m_pieceLimit) {
          text = start;
          length = content;
          m_pos += lf + 1;
          return true;
        }
      }
    }
    return NextPiece(text, length);
  }

  // Hands the pieces Next would deliver, in order, to take(text, length)
  // until it returns false (then false) or the range runs out (then true).
  template <typename Take>
  bool TakePieces(Take take) {
    const char* text;
    size_t length;
    for (;;) {
#ifdef __SSE2__
      if (!TakeLinesAtHand(take)) return false;
#endif
      if (!Next(text, length)) return true;
      if (!take(text, length)) return false;
    }
  }

  // Counts the pieces Next would deliver from here to the end of the range,
  // and adds to `held` those that `holds(text, length)` takes. Stops, with
  // false, at a piece of `pieceLimit` characters: the start of a longer line.
  template <typename Holds>
  bool CountPieces(Holds holds, int64_t& held) {
    return TakePieces([&](const char* text, size_t length) {
      if (length >= m_pieceLimit) return false;
      held += holds(text, length);
      return true;
    });
  }

  bool Failed() const { return m_failed; }
  // True when the input of this range ended at a Ctrl-Z.
  bool EndedByMark() const { return m_endedByMark; }

 private:
  bool NextPiece(const char*& text, size_t& length);
#ifdef __SSE2__
  static unsigned LineFeedMask(const char* text) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
  }
  // Takes the lines that Next's first branch would deliver one by one, found
  // from the line feeds of 16 bytes at a time; false when `take` stopped.
  template <typename Take>
  bool TakeLinesAtHand(Take take) {
    const size_t window = m_pieceLimit + 1;
    if (!m_atLineStart || Offset() >= m_stop || m_filled - m_pos < window + 16) return true;
    const uint64_t toStop = m_stop - m_bufferOffset;
    const char* buffer = m_buffer.get();
    size_t at = m_pos;
    size_t blockAt = at;
    unsigned mask = LineFeedMask(buffer + blockAt);
    while (m_filled - at >= window + 16 && at < toStop) {
      while (mask == 0 && blockAt + 16 < at + window) {
        blockAt += 16;
        mask = LineFeedMask(buffer + blockAt);
      }
      if (mask == 0) break;
      const size_t lf = blockAt + size_t(__builtin_ctz(mask)) - at;
      if (lf >= window) break;
      const size_t content = lf > 0 && buffer[at + lf - 1] == '\r' ? lf - 1 : lf;
      if (content >= m_pieceLimit) break;
      mask &= mask - 1;
      const char* line = buffer + at;
      at += lf + 1;
      if (!take(line, content)) {
        m_pos = at;
        return false;
      }
    }
    m_pos = at;
    return true;
  }
#endif
  // The place of the first line feed among the first `limit` bytes at `text`,
  // `limit` when there is none; the bytes up to `limit` rounded up to 16 must be readable.
  static size_t FindLineFeed(const char* text, size_t limit) {
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (size_t at = 0; at < limit; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
      if (mask) return std::min(limit, at + size_t(__builtin_ctz(mask)));
    }
    return limit;
#else
    const void* lf = std::memchr(text, '\n', limit);
    return lf ? size_t(static_cast<const char*>(lf) - text) : limit;
#endif
  }
  bool Fill();
  void SkipToLineStart(uint64_t begin);
  uint64_t Offset() const { return m_bufferOffset + m_pos; }

  int m_fd;
  size_t m_pieceLimit;
  size_t m_blockSize;
  std::unique_ptr<char[]> m_buffer;
  size_t m_capacity = 0;
  uint64_t m_bufferOffset = 0;  // file offset of m_buffer[0]
  size_t m_pos = 0;
  size_t m_filled = 0;
  uint64_t m_stop = UINT64_MAX;
  uint64_t m_firstLine = 0;
  uint64_t m_expectedEnd = 0;
  bool m_atLineStart = true;
  bool m_noMoreData = false;
  bool m_sawMark = false;
  bool m_endedByMark = false;
  bool m_failed = false;
};

}  // namespace ketmo
