/*
 * Counts each chunk's records and lines in parallel, then sums the counts in file order, which
 * gives each kept chunk its first record and line number. ForEach numbers its visits from these
 * sums, so Count has to return kDone first.
 */
#include "mesh/text_records.h"

#include <algorithm>

namespace ketmo {

TextRecords::Counted TextRecords::Count(ProgressMeter& meter) {
  const uint64_t body = BodyBytes();
  m_starts = ChunkStarts(body, TextChunkBytes());
  for (uint64_t& start : m_starts) {
    // Borders come relative to the body; the open end UINT64_MAX stays, as adding to it would wrap
    // round.
    if (start != UINT64_MAX) start += m_begin;
  }
  const size_t chunks = m_starts.size() - 1;
  struct Summary {
    int64_t records = 0;
    int64_t lines = 0;
    bool endedByMark = false;
    bool failed = false;
    bool tooLong = false;
  };
  std::vector<Summary> summaries(chunks);
  RunParallel(chunks, [&](size_t i) {
    if (meter.Stopped()) return;
    Summary& summary = summaries[i];
    TextLineReader reader(m_file.Descriptor(), kLongestLine);
    reader.ExpectFileSize(m_file.Size());
    reader.SetRange(m_starts[i], m_starts[i + 1]);
    // A piece as long as the limit is the start of a longer line.
    const auto holds = [&](const char* text, size_t length) {
      ++summary.lines;
      return HoldsRecord(text, length);
    };
    summary.tooLong = !reader.CountPieces(holds, summary.records);
    summary.endedByMark = reader.EndedByMark();
    summary.failed = reader.Failed();
    meter.Advance(ChunkBytes(m_starts, i, m_file.Size()));
  });
  // Chunks skipped after a stop have zero summaries, so no sums may be built from them.
  if (meter.Stopped()) return Counted::kCancelled;

  m_first.clear();
  m_count.clear();
  m_line.clear();
  m_total = 0;
  int64_t line = 1;
  if (!CountLinesBefore(line)) return Counted::kUnreadable;
  for (const Summary& summary : summaries) {
    // Checked in file order, so a failed or overlong chunk behind a Ctrl-Z does not fail the
    // count.
    if (summary.failed) return Counted::kUnreadable;
    if (summary.tooLong) return Counted::kLineTooLong;
    m_first.push_back(m_total);
    m_count.push_back(summary.records);
    m_line.push_back(line);
    m_total += summary.records;
    line += summary.lines;
    if (summary.endedByMark) break;  // a Ctrl-Z ends the input
  }
  return Counted::kDone;
}

bool TextRecords::CountLinesBefore(int64_t& line) const {
  char block[1 << 16];
  for (uint64_t at = 0; at < m_begin;) {
    const size_t size = size_t(std::min<uint64_t>(sizeof block, m_begin - at));
    if (!m_file.ReadAt(at, block, size)) return false;
    line += std::count(block, block + size, '\n');
    at += size;
  }
  return true;
}

}  // namespace ketmo
